#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela {

// One note of the shared team space.
struct TeamNoteItem
{
    QString id;
    QString folderID;
    QString title;
    QString body;
    QString authorUserID;
    std::optional<QString> authorEmail;
    QString createdAt;
    QString updatedAt;

    bool operator==(const TeamNoteItem &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using T = TeamNoteItem;
        return std::tuple {field("id", &T::id), field("folder_id", &T::folderID), field("title", &T::title),
            field("body", &T::body), field("author_user_id", &T::authorUserID), field("author_email", &T::authorEmail),
            field("created_at", &T::createdAt), field("updated_at", &T::updatedAt)};
    }
};

// One folder of the shared team space; no parent for a top-level folder.
struct TeamNoteFolderItem
{
    QString id;
    std::optional<QString> parentID;
    QString name;
    qint64 sortOrder = 0;
    bool isSystem = false;

    bool operator==(const TeamNoteFolderItem &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using F = TeamNoteFolderItem;
        return std::tuple {field("id", &F::id), field("parent_id", &F::parentID), field("name", &F::name),
            field("sort_order", &F::sortOrder), field("is_system", &F::isSystem)};
    }
};

// The shared team space of notes on the account service. Nothing is kept locally. Every
// failure throws: UrlError::badURL for an unusable address, UrlError::badServerResponse for any
// status but the operation's exact success status, transport and decoding errors as they are.
class TeamNotesService final
{
public:
    TeamNotesService() = delete;

    struct Snapshot
    {
        QList<TeamNoteFolderItem> folders;
        QList<TeamNoteItem> items;

        bool operator==(const Snapshot &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("folders", &Snapshot::folders), field("items", &Snapshot::items)};
        }
    };

    // GET <base>/team/notes, 200.
    static QCoro::Task<Snapshot> fetch(QString baseURL, QString token);
    // POST <base>/team/notes/folders {name[, parent_id]}, 201.
    static QCoro::Task<TeamNoteFolderItem> createFolder(
        QString name, std::optional<QString> parentID, QString baseURL, QString token);
    // POST <base>/team/notes {title, body, folder_id}, 201.
    static QCoro::Task<TeamNoteItem> publish(
        QString title, QString body, QString folderID, QString baseURL, QString token);
    // PUT <base>/team/notes/<id> {title, body[, folder_id]}, 200.
    static QCoro::Task<TeamNoteItem> update(
        QString noteID, QString title, QString body, std::optional<QString> folderID, QString baseURL, QString token);
    // DELETE <base>/team/notes/<id>, 200; the body is not read.
    static QCoro::Task<void> remove(QString noteID, QString baseURL, QString token);
};

} // namespace murmela
