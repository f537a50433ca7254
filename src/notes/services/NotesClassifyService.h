#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteTag.h"

namespace murmela {

// Folders and tags proposed for a note from its text: by the account service when signed in and
// online, else (and whenever the service fails) by a local keyword heuristic; and the proposal
// applied to a stored note, or kept for the user's confirmation. Which of these a caller uses
// follows the auto-folder mode; none of them reads it.
class NotesClassifyService final
{
public:
    NotesClassifyService() = delete;

    static constexpr int kTimeoutMs = 20'000;
    static constexpr const char *kPath = "/notes/classify/v2";
    static constexpr const char *kLogPrefix = "notes classify: ";

    // A folder to create when the proposal names none that exists.
    struct CreateFolderSpec
    {
        QString name;
        std::optional<QString> slug;
        // The folder's symbol; "folder" when absent.
        std::optional<QString> icon;

        bool operator==(const CreateFolderSpec &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("name", &CreateFolderSpec::name), field("slug", &CreateFolderSpec::slug),
                field("icon", &CreateFolderSpec::icon)};
        }
    };

    // A tag to reuse by its slug, or to create.
    struct CreateTagSpec
    {
        QString slug;
        std::optional<QString> displayName;

        bool operator==(const CreateTagSpec &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("slug", &CreateTagSpec::slug), field("display_name", &CreateTagSpec::displayName)};
        }
    };

    struct Response
    {
        std::optional<QString> folderID;
        QStringList tagIDs;
        // Carried only.
        std::optional<double> confidence;
        std::optional<CreateFolderSpec> createFolder;
        std::optional<QList<CreateTagSpec>> createTags;

        bool operator==(const Response &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("folder_id", &Response::folderID), field("tag_ids", &Response::tagIDs),
                field("confidence", &Response::confidence), field("create_folder", &Response::createFolder),
                field("create_tags", &Response::createTags)};
        }
    };

    // The folder whose name occurs in the text (in the order given), else the Work or Personal
    // folder by keywords; every tag whose slug occurs. Pure.
    static Response heuristic(const QString &text, const QList<NoteFolder> &folders, const QList<NoteTag> &tags);

    // The service's proposal for the trimmed text, or the heuristic over the live folders and tags
    // when there is no token, the machine is offline or the service fails. Never throws.
    static QCoro::Task<Response> classify(
        QString text, QString baseURL, std::optional<QString> token, QString locale, QString noteType);

    // Moves the note into the proposed folder and adds the proposed tags, of those among the
    // given ones; keeps its other tags. False when the note is gone or the save failed.
    static bool apply(
        const Response &response, const QString &noteID, const QList<NoteFolder> &folders, const QList<NoteTag> &tags);

    // Creates the missing folder and tags first, then applies. Nothing is created for a note that
    // no longer exists.
    static bool applyAutoCreate(const Response &response, const QString &noteID);

    // Keeps the proposal for the editor to offer and posts "murmela.noteClassifySuggested" with
    // the note id; an empty proposal keeps and posts nothing.
    static void publishSuggestion(
        const Response &response, const QString &noteID, const QList<NoteFolder> &folders, const QList<NoteTag> &tags);
};

} // namespace murmela
