/*
 * Carries a notebook's access list both ways and the team whose members can be added to it.
 * `NotebookACLEntry` is the shared piece: `NotebookACLResponse` reads a list of them and
 * `PutNotebookACLBody` writes one, so an entry can go back as it came.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "mind/records/MindCoding.h"

// Who may open a shared notebook (its access mode and list) and the user's team to pick from.
namespace murmela::MindClient {

struct NotebookACLEntry
{
    QString user_id;
    std::optional<QString> email;
    std::optional<QString> name;
    QString role;
    std::optional<QString> created_at;

    // Compares every member, so entries with the same user and role still differ if only one has
    // an `email` or if `created_at` changed. To find a person in a list, compare `user_id`
    // instead.
    bool operator==(const NotebookACLEntry &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using E = NotebookACLEntry;
        return std::tuple {field("user_id", &E::user_id), field("email", &E::email), field("name", &E::name),
            field("role", &E::role), field("created_at", &E::created_at)};
    }
};

struct NotebookACLResponse
{
    QString access_mode;
    QString my_role;
    QList<NotebookACLEntry> items;

    static auto jsonFields()
    {
        using namespace json;
        using R = NotebookACLResponse;
        return std::tuple {
            field("access_mode", &R::access_mode), field("my_role", &R::my_role), field("items", &R::items)};
    }
};

// Replaces mode and list at once; an empty list is written as [].
struct PutNotebookACLBody
{
    QString access_mode;
    // The whole list, not a change to it: to alter one role, start from the entries last read,
    // edit that one and send the rest along.
    QList<NotebookACLEntry> items;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("access_mode", &PutNotebookACLBody::access_mode), field("items", &PutNotebookACLBody::items)};
    }
};

// Here `email` and `name` are required, while in `NotebookACLEntry` they are optional, so turning
// an entry into a member needs a fallback for both.
struct TeamMember
{
    QString id;
    QString user_id;
    QString email;
    QString name;
    QString role;

    static auto jsonFields()
    {
        using namespace json;
        using M = TeamMember;
        return std::tuple {field("id", &M::id), field("user_id", &M::user_id), field("email", &M::email),
            field("name", &M::name), field("role", &M::role)};
    }
};

struct TeamSnapshot
{
    QString team_id;
    QString role;
    QList<TeamMember> members;

    static auto jsonFields()
    {
        using namespace json;
        using T = TeamSnapshot;
        return std::tuple {field("team_id", &T::team_id), field("role", &T::role), field("members", &T::members)};
    }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookACLEntry)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookACLResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::PutNotebookACLBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::TeamMember)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::TeamSnapshot)
