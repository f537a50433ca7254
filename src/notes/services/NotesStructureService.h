#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"
#include "notes/records/NoteChecklistItem.h"
#include "notes/records/NoteItem.h"

namespace murmela {

// Free dictated text as a structured note: a title, paragraphs, checklist items and reminders.
// From the account service when signed in and online, else (and whenever it fails) from a local
// heuristic that knows list markers and English and Russian task words.
class NotesStructureService final
{
public:
    NotesStructureService() = delete;

    static constexpr int kTimeoutMs = 25'000;
    static constexpr const char *kPath = "/notes/structure/v2";
    static constexpr const char *kLogPrefix = "notes structure: ";

    struct Block
    {
        // "paragraph" or "checklist"; any other type is taken as a paragraph.
        QString type;
        std::optional<QString> text;
        std::optional<NoteChecklist> items;

        bool operator==(const Block &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("type", &Block::type), field("text", &Block::text), field("items", &Block::items)};
        }
    };

    struct Reminder
    {
        QString text;
        // ISO 8601 date and time.
        QString remindAt;

        bool operator==(const Reminder &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("text", &Reminder::text), field("remind_at", &Reminder::remindAt)};
        }
    };

    struct Response
    {
        // Empty from the heuristic.
        std::optional<QString> noteType;
        QString title;
        QList<Block> blocks;
        std::optional<QList<Reminder>> reminders;

        bool operator==(const Response &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("note_type", &Response::noteType), field("title", &Response::title),
                field("blocks", &Response::blocks), field("reminders", &Response::reminders)};
        }
    };

    // The service's structure of the trimmed text, or the heuristic's. Never throws.
    static QCoro::Task<Response> structure(
        QString text, QString baseURL, std::optional<QString> token, QString locale, QString timezone);

    // One paragraph block of the prose lines and one checklist block of the task lines, in text
    // order; the title from the text as received. Pure apart from the clock of the item ids.
    static Response heuristic(const QString &text);

    enum class ApplyOutcome {
        applied,
        // No live note has the id.
        noteGone,
        // The note is no longer what `unchangedSince` holds: it was left alone.
        noteChanged,
        // The structure holds nothing, or the save failed: the note was left alone.
        notSaved,
    };

    // Replaces the note's title, body and checklist by the structure (its blocks, folder, tags and
    // pin stay) and schedules the structure's reminders on it through the reminder service. With
    // `unchangedSince`, only when the stored title, body, checklist and blocks still equal those
    // of that note; the comparison and the save hold the database gate together.
    static ApplyOutcome apply(
        const Response &response, const QString &noteID, const std::optional<NoteItem> &unchangedSince = {});
};

} // namespace murmela
