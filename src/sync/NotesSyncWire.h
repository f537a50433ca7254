#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "base/Error.h"
#include "base/JsonCodec.h"
#include "notes/records/NotesSyncPayload.h"

// The notes endpoints' answers and the notes sync's own error.
namespace murmela::SyncService {

// What changed on the service since a version: nothing ("unchanged"), the changes, or ("full")
// the service's whole copy.
struct RemoteNotesDelta
{
    qint64 version = 0;
    std::optional<bool> unchanged;
    std::optional<bool> full;
    std::optional<QList<NotesSyncPayload::Folder>> folders;
    std::optional<QList<NotesSyncPayload::Tag>> tags;
    std::optional<QList<NotesSyncPayload::Note>> notes;
    std::optional<QList<NotesSyncPayload::Reminder>> reminders;

    bool isUnchanged() const { return unchanged.value_or(false); }
    bool isFull() const { return full.value_or(false); }

    static auto jsonFields()
    {
        using namespace json;
        using D = RemoteNotesDelta;
        return std::tuple {field("version", &D::version), field("unchanged", &D::unchanged), field("full", &D::full),
            field("folders", &D::folders), field("tags", &D::tags), field("notes", &D::notes),
            field("reminders", &D::reminders)};
    }
};

// One page of the service's copy: its notes, and (the first page's are kept) the folders, tags
// and reminders.
struct RemoteNotesPage
{
    qint64 version = 0;
    QList<NotesSyncPayload::Folder> folders;
    QList<NotesSyncPayload::Tag> tags;
    QList<NotesSyncPayload::Note> notes;
    std::optional<QList<NotesSyncPayload::Reminder>> reminders;
    qint64 notes_total = 0;
    qint64 offset = 0;
    qint64 limit = 0;
    bool has_more = false;
    std::optional<qint64> notes_limit_put;
    std::optional<QString> next_cursor;

    static auto jsonFields()
    {
        using namespace json;
        using P = RemoteNotesPage;
        return std::tuple {field("version", &P::version), field("folders", &P::folders), field("tags", &P::tags),
            field("notes", &P::notes), field("reminders", &P::reminders), field("notes_total", &P::notes_total),
            field("offset", &P::offset), field("limit", &P::limit), field("has_more", &P::has_more),
            field("notes_limit_put", &P::notes_limit_put), field("next_cursor", &P::next_cursor)};
    }
};

// The service's whole copy, gathered from all pages.
struct RemoteNotes
{
    qint64 version = 0;
    NotesSyncPayload payload;
};

// The service's copies of what conflicted with a push; only the notes are kept.
struct NotesConflictBundle
{
    std::optional<QList<NotesSyncPayload::Folder>> folders;
    std::optional<QList<NotesSyncPayload::Tag>> tags;
    std::optional<QList<NotesSyncPayload::Note>> notes;

    static auto jsonFields()
    {
        using namespace json;
        using B = NotesConflictBundle;
        return std::tuple {field("folders", &B::folders), field("tags", &B::tags), field("notes", &B::notes)};
    }
};

struct NotesPutResponse
{
    qint64 version = 0;
    std::optional<NotesConflictBundle> conflicts;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("version", &NotesPutResponse::version), field("conflicts", &NotesPutResponse::conflicts)};
    }
};

// What every notes sync operation throws of its own: a refused or missing answer (the status; -1
// when no HTTP answer or no snapshot came) or an address that cannot be formed.
class NotesSyncError final : public Error
{
public:
    static constexpr const char *kDomain = "NotesSyncError";
    static constexpr int kInvalidURL = -2;

    static NotesSyncError unexpectedStatus(int status);
    static NotesSyncError invalidURL();
    // A push the service answered with a definitive refusal: a 4xx other than 408 (time-out) and
    // 429 (too many requests). Its body was read and will never be taken.
    static NotesSyncError refusedPush(int status);
    static bool isDefinitiveRefusal(int status)
    {
        return status >= 400 && status < 500 && status != 408 && status != 429;
    }

    bool isInvalidURL() const { return code() == kInvalidURL; }
    bool isRefusedPush() const { return m_refusedPush; }
    // The status of unexpectedStatus.
    int status() const { return code(); }

private:
    NotesSyncError(int code, QString message)
        : Error(QLatin1String(kDomain), code, std::move(message))
    {
    }

    bool m_refusedPush = false;
};

} // namespace murmela::SyncService
