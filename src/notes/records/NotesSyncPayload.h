#pragma once

#include <optional>
#include <tuple>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"

namespace murmela {

// The notes data as it travels to and from the account service: four arrays of flat records
// named after the columns of the notes tables. Dates are the tables' ISO 8601 text, carried as it
// stands; a note's checklist and blocks are JSON text. Holds no logic beyond its coding.
struct NotesSyncPayload
{
    struct Folder
    {
        QString id;
        std::optional<QString> parent_id;
        QString name;
        QString icon;
        qint64 sort_order = 0;
        bool is_system = false;
        QString updated_at;
        // Present on a tombstone.
        std::optional<QString> deleted_at;

        bool operator==(const Folder &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("id", &Folder::id), field("parent_id", &Folder::parent_id),
                field("name", &Folder::name), field("icon", &Folder::icon), field("sort_order", &Folder::sort_order),
                field("is_system", &Folder::is_system), field("updated_at", &Folder::updated_at),
                field("deleted_at", &Folder::deleted_at)};
        }
    };

    struct Tag
    {
        QString id;
        QString slug;
        QString display_name;
        std::optional<QString> anchor_folder_id;
        QString updated_at;
        std::optional<QString> deleted_at;

        bool operator==(const Tag &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("id", &Tag::id), field("slug", &Tag::slug),
                field("display_name", &Tag::display_name), field("anchor_folder_id", &Tag::anchor_folder_id),
                field("updated_at", &Tag::updated_at), field("deleted_at", &Tag::deleted_at)};
        }
    };

    struct Note
    {
        QString id;
        QString folder_id;
        QString title;
        QString body;
        // A JSON array of checklist lines, as text; "[]" for none.
        QString checklist_json;
        // The blocks as text; a receiver stores "[]" when absent.
        std::optional<QString> blocks_json;
        bool pinned = false;
        QString created_at;
        QString updated_at;
        QStringList tag_ids;
        // Present on a tombstone: in the trash since then.
        std::optional<QString> deleted_at;

        bool operator==(const Note &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("id", &Note::id), field("folder_id", &Note::folder_id),
                field("title", &Note::title), field("body", &Note::body),
                field("checklist_json", &Note::checklist_json), field("blocks_json", &Note::blocks_json),
                field("pinned", &Note::pinned), field("created_at", &Note::created_at),
                field("updated_at", &Note::updated_at), field("tag_ids", &Note::tag_ids),
                field("deleted_at", &Note::deleted_at)};
        }
    };

    struct Reminder
    {
        QString id;
        QString note_id;
        // The checklist line the reminder belongs to.
        std::optional<QString> item_id;
        QString remind_text;
        QString remind_at;
        std::optional<QString> completed_at;
        std::optional<QString> recurrence_kind;
        std::optional<QString> recurrence_cron;
        std::optional<QStringList> channels;
        std::optional<double> location_lat;
        std::optional<double> location_lng;
        std::optional<qint64> location_radius_m;
        std::optional<QString> location_label;
        std::optional<QString> timezone;
        std::optional<QString> source;
        std::optional<QString> system_external_id;
        std::optional<QString> system_provider;
        std::optional<QString> updated_at;
        std::optional<QString> deleted_at;

        bool operator==(const Reminder &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("id", &Reminder::id), field("note_id", &Reminder::note_id),
                field("item_id", &Reminder::item_id), field("remind_text", &Reminder::remind_text),
                field("remind_at", &Reminder::remind_at), field("completed_at", &Reminder::completed_at),
                field("recurrence_kind", &Reminder::recurrence_kind),
                field("recurrence_cron", &Reminder::recurrence_cron), field("channels", &Reminder::channels),
                field("location_lat", &Reminder::location_lat), field("location_lng", &Reminder::location_lng),
                field("location_radius_m", &Reminder::location_radius_m),
                field("location_label", &Reminder::location_label), field("timezone", &Reminder::timezone),
                field("source", &Reminder::source), field("system_external_id", &Reminder::system_external_id),
                field("system_provider", &Reminder::system_provider), field("updated_at", &Reminder::updated_at),
                field("deleted_at", &Reminder::deleted_at)};
        }
    };

    // A received row that does not read as its record, kept as it came.
    struct UnreadRow
    {
        // The array it came in: "folders", "tags", "notes" or "reminders".
        QString kind;
        // Its "id", when that is text.
        std::optional<QString> id;
        // The row as compact JSON text.
        QString raw;

        bool operator==(const UnreadRow &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {
                field("kind", &UnreadRow::kind), field("id", &UnreadRow::id), field("raw", &UnreadRow::raw)};
        }
    };

    QList<Folder> folders;
    QList<Tag> tags;
    QList<Note> notes;
    // Absent and empty differ: the snapshot import reads them differently.
    std::optional<QList<Reminder>> reminders;

    bool operator==(const NotesSyncPayload &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("folders", &NotesSyncPayload::folders), field("tags", &NotesSyncPayload::tags),
            field("notes", &NotesSyncPayload::notes), field("reminders", &NotesSyncPayload::reminders)};
    }

    // Reads a payload object whole or not at all: empty, with the first failing key named in
    // `error` ("notes[3].pinned has the wrong type"), when any record of it does not read.
    static std::optional<NotesSyncPayload> fromJson(const QJsonObject &object, QString *error = nullptr);
    // The same from bytes; also empty for bytes that are not a JSON object.
    static std::optional<NotesSyncPayload> fromJson(const QByteArray &bytes, QString *error = nullptr);
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;

    // Takes every row that does not read as its record out of the four arrays of `object` (a
    // payload, a delta or a page of one), so that one bad row costs only itself; answers them in
    // the order they came.
    static QList<UnreadRow> takeUnreadRows(QJsonObject &object);
};

} // namespace murmela
