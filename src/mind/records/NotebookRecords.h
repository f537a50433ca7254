/*
 * Maps each JSON object to a plain struct whose static `jsonFields` pairs a key with a pointer to
 * the member that holds its value. The answers nest: a list holds `Notebook` records, a
 * recommendation wraps one, and the detail carries `Source` records. `std::optional` marks what
 * may be missing, while a plain member read through `field` expects its key. Data goes back out
 * through the request bodies at the end, one of which is built from a `Notebook` already read.
 */
#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include "mind/records/MindCoding.h"
#include "mind/records/SourceRecords.h"

// Notebooks as the knowledge-base service lists them, and the bodies that pin, archive and move
// one. Timestamps stay the service's text.
namespace murmela::MindClient {

// Unset stays distinct from zero, false and empty text: `source_count` unset means that no figure
// came, while 0 is a figure. Code that shows or compares these members must decide what unset
// means for it.
struct Notebook
{
    QString id;
    QString title;
    std::optional<QString> description;
    std::optional<QString> icon;
    std::optional<qint64> source_count;
    std::optional<qint64> artifact_count;
    std::optional<QString> team_id;
    std::optional<QString> access_mode;
    std::optional<QString> my_role;
    QString created_at;
    QString updated_at;
    std::optional<bool> pinned;
    std::optional<QString> last_opened_at;
    std::optional<QString> cover_url;
    std::optional<QString> cover_status;
    std::optional<QString> folder_id;
    std::optional<QString> archived_at;

    // Compares member by member, optionals included, so a member added later joins in without an
    // edit here. Unset differs from set: two notebooks alike but for `pinned`, unset in one and
    // false in the other, are unequal. A change of `last_opened_at` alone makes them unequal too.
    bool operator==(const Notebook &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using N = Notebook;
        // A member travels only if it has an entry here, and a misspelled key still compiles.
        return std::tuple {field("id", &N::id), field("title", &N::title), field("description", &N::description),
            field("icon", &N::icon), field("source_count", &N::source_count),
            field("artifact_count", &N::artifact_count), field("team_id", &N::team_id),
            field("access_mode", &N::access_mode), field("my_role", &N::my_role), field("created_at", &N::created_at),
            field("updated_at", &N::updated_at), field("pinned", &N::pinned),
            field("last_opened_at", &N::last_opened_at), field("cover_url", &N::cover_url),
            field("cover_status", &N::cover_status), field("folder_id", &N::folder_id),
            field("archived_at", &N::archived_at)};
    }
};

// The notebook list: `items` absent or null reads as no notebooks (unlike the other lists), and is
// always written.
struct ListResponse
{
    QList<Notebook> items;

    static auto jsonFields() { return std::tuple {json::fieldDefault("items", &ListResponse::items)}; }
};

// A separate record, not derived from `Notebook`: it has no icon, cover, folder or creation time,
// but it can hold the sources themselves. `SetNotebookPinnedBody::from` therefore can't take one.
struct NotebookDetail
{
    QString id;
    QString title;
    std::optional<QString> description;
    std::optional<qint64> source_count;
    std::optional<QString> team_id;
    std::optional<QString> access_mode;
    std::optional<QString> my_role;
    std::optional<bool> pinned;
    std::optional<QString> last_opened_at;
    // Test before use; `source_count` is a figure of its own and isn't derived from this list.
    std::optional<QList<Source>> sources;

    static auto jsonFields()
    {
        using namespace json;
        using D = NotebookDetail;
        return std::tuple {field("id", &D::id), field("title", &D::title), field("description", &D::description),
            field("source_count", &D::source_count), field("team_id", &D::team_id),
            field("access_mode", &D::access_mode), field("my_role", &D::my_role), field("pinned", &D::pinned),
            field("last_opened_at", &D::last_opened_at), field("sources", &D::sources)};
    }
};

struct NotebookRecommendation
{
    Notebook notebook;
    double score = 0;
    std::optional<QString> reason;

    static auto jsonFields()
    {
        using namespace json;
        using R = NotebookRecommendation;
        return std::tuple {field("notebook", &R::notebook), field("score", &R::score), field("reason", &R::reason)};
    }
};

struct NotebookCoverResponse
{
    QString status;
    std::optional<QString> url;
    std::optional<QString> generated_at;

    static auto jsonFields()
    {
        using namespace json;
        using C = NotebookCoverResponse;
        return std::tuple {field("status", &C::status), field("url", &C::url), field("generated_at", &C::generated_at)};
    }
};

struct NotebookLockState
{
    std::optional<QString> notebook_id;
    // Starts as false, so a default-constructed state reads as unlocked before any answer has
    // filled it.
    bool locked = false;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("notebook_id", &NotebookLockState::notebook_id), field("locked", &NotebookLockState::locked)};
    }
};

struct PasswordVerifyResponse
{
    bool locked = false;
    bool ok = false;
    std::optional<QString> unlock_token;

    static auto jsonFields()
    {
        using namespace json;
        using P = PasswordVerifyResponse;
        return std::tuple {field("locked", &P::locked), field("ok", &P::ok), field("unlock_token", &P::unlock_token)};
    }
};

// With no required member, even an empty object fits this record. The four counts arrive
// separately, and nothing here checks that ready, pending and failed add up to the total.
struct NotebookAnalyze
{
    std::optional<QString> notebook_id;
    std::optional<QString> title;
    std::optional<qint64> source_total;
    std::optional<qint64> source_ready;
    std::optional<qint64> source_pending;
    std::optional<qint64> source_failed;
    std::optional<QString> cover_status;
    std::optional<QStringList> suggested_actions;

    static auto jsonFields()
    {
        using namespace json;
        using A = NotebookAnalyze;
        return std::tuple {field("notebook_id", &A::notebook_id), field("title", &A::title),
            field("source_total", &A::source_total), field("source_ready", &A::source_ready),
            field("source_pending", &A::source_pending), field("source_failed", &A::source_failed),
            field("cover_status", &A::cover_status), field("suggested_actions", &A::suggested_actions)};
    }
};

// Request bodies: only ever written.

struct SetNotebookPinnedBody
{
    QString title;
    // Plain text, unlike the optional in `Notebook`, so this key is always written, whereas `icon`
    // is left out when unset.
    QString description;
    std::optional<QString> icon;
    bool pinned = false;

    // The body for `notebook` with its new pin state: a notebook without description sends "".
    static SetNotebookPinnedBody from(const Notebook &notebook, bool pinned)
    {
        // The values fill the members by position, so the declaration order above matters: title
        // and description are both QString, and swapping them would compile and send each under
        // the other's key. A notebook titled "Trip" without description or icon, to be pinned,
        // gives title "Trip", description "", no icon key and pinned true. `notebook.pinned` isn't
        // read; the argument decides.
        return {notebook.title, notebook.description.value_or(QString()), notebook.icon, pinned};
    }

    static auto jsonFields()
    {
        using namespace json;
        using B = SetNotebookPinnedBody;
        return std::tuple {field("title", &B::title), field("description", &B::description), field("icon", &B::icon),
            field("pinned", &B::pinned)};
    }
};

struct SetNotebookArchivedBody
{
    // Not optional, so false is written as well and the same body serves both directions.
    bool archived = false;

    static auto jsonFields() { return std::tuple {json::field("archived", &SetNotebookArchivedBody::archived)}; }
};

// Without a folder this is `{}`.
struct MoveNotebookToFolderBody
{
    // Leave this unset for no folder; an empty text counts as set and doesn't give the empty
    // object.
    std::optional<QString> folder_id;

    static auto jsonFields() { return std::tuple {json::field("folder_id", &MoveNotebookToFolderBody::folder_id)}; }
};

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::Notebook)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::ListResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookDetail)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookRecommendation)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookCoverResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookLockState)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::PasswordVerifyResponse)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::NotebookAnalyze)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SetNotebookPinnedBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::SetNotebookArchivedBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::MoveNotebookToFolderBody)
