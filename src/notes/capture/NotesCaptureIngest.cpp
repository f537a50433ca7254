/*
 * Writes captured text to the notes database and replays what could not be written. A save trims
 * the text, writes the note and reads it back; without a matching note the text goes to the
 * outbox, and where that fails to a pending file. drainOutbox replays the pending file first and
 * then the outbox, through the same write and read-back but without queueing again, so a failed
 * replay adds no second entry.
 */
#include "notes/capture/NotesCaptureIngest.h"

#include <QCoreApplication>
#include <QUuid>
#include <QVariantMap>

#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NoteTitleHeuristics.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/capture/NotesPendingCaptures.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

NotesCaptureSaveResult NotesCaptureSaveResult::notStored()
{
    return {Kind::notStored, std::nullopt, AppLanguageStore::shared().t(u"notes.captureNotStored.body")};
}

NotesCaptureIngest::NotesCaptureIngest(NotesDatabase &db)
    : m_db(db)
    , m_outbox(db)
{
}

NotesCaptureSaveResult NotesCaptureIngest::saveTextCapture(const QString &text, const QString &folderID)
{
    return saveCapture(text, folderID, NotesOutboxKind::saveText);
}

NotesCaptureSaveResult NotesCaptureIngest::saveVoiceCapture(const QString &text, const QString &folderID)
{
    return saveCapture(text, folderID, NotesOutboxKind::voiceCapture);
}

NotesCaptureSaveResult NotesCaptureIngest::appendToLast(const QString &text)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    if (trimmed.isEmpty())
        return NotesCaptureSaveResult::failed();
    if (const std::optional<NoteItem> note = readBack(m_db.appendToLastNote(trimmed)))
        return NotesCaptureSaveResult::saved(*note);
    // No folder goes with the entry: the replay picks the last note anew, which may be a different
    // one by then.
    return queue(NotesOutboxKind::appendToLast, trimmed, std::nullopt);
}

QString NotesCaptureIngest::folderIDForVoiceSlot(int slot)
{
    return m_db.folderIDForVoiceSlot(slot).value_or(QString::fromLatin1(kInboxID));
}

int NotesCaptureIngest::drainOutbox()
{
    // Counts notes from both sources and decides at the end whether a change is announced.
    int written = 0;
    // Those the database refused even an outbox row first: they are the oldest.
    for (const NotesPendingCapture &pending : NotesPendingCaptures::list()) {
        // An unknown kind is replayed as a voice capture, so its text becomes a new note.
        const NotesOutboxKind kind = fromRaw(pending.kind, NotesOutboxKind::voiceCapture);
        const std::optional<NoteItem> note = MurmelaSQLiteGate::sync([&] {
            if (kind == NotesOutboxKind::appendToLast)
                return readBack(m_db.appendToLastNote(pending.text));
            const QString trimmed = NotesEmptyGuard::trimmed(pending.text);
            return trimmed.isEmpty() ? std::nullopt
                                     : newNote(pending.folderID.value_or(QString::fromLatin1(kInboxID)), trimmed);
        });
        // The capture stays in the file for a later replay, and the ones after it still get their
        // turn.
        if (!note)
            continue;
        // A file that cannot be rewritten would replay the note again: stop at the first.
        if (!NotesPendingCaptures::remove(pending.id)) {
            MurmelaLog::error(QStringLiteral("Notes: a replayed capture could not leave the pending file"));
            // The note itself is stored, so it counts and the change is announced. The break ends
            // only this loop; the outbox is still replayed.
            ++written;
            break;
        }
        NotesLastEditedStore::setNoteID(note->id);
        MurmelaLog::info(QStringLiteral("Notes pending capture stored \u2192 note %1").arg(note->id));
        ++written;
    }
    const QList<NotesOutboxEntry> entries = m_outbox.list();
    for (const NotesOutboxEntry &entry : entries) {
        bool storesFault = false;
        // One block on the gate: the failure read after the replay is the replay's own.
        const std::optional<NoteItem> note = MurmelaSQLiteGate::sync([&] {
            // Without this, a failure left by an earlier operation could be taken for this
            // entry's.
            m_db.clearLastFailure();
            std::optional<NoteItem> written;
            if (entry.kind == NotesOutboxKind::appendToLast) {
                written = readBack(m_db.appendToLastNote(entry.text));
            } else {
                const QString trimmed = NotesEmptyGuard::trimmed(entry.text);
                if (!trimmed.isEmpty())
                    written = newNote(entry.folderID.value_or(QString::fromLatin1(kInboxID)), trimmed);
            }
            // Asked only when no note came back; a blank entry also ends without one, having tried
            // no write.
            storesFault = !written && m_db.lastFailureWasTheStores();
            return written;
        });
        if (!note) {
            // A locked, full or damaged store says nothing about the entry: only a refusal of the
            // entry itself counts towards listing it as failed.
            if (!storesFault)
                m_outbox.recordFailure(entry.id, QString::fromLatin1(kReplayFailure));
            continue;
        }
        // The entry leaves the outbox only after its note has read back, so a replay that fails
        // before then keeps the text.
        m_outbox.remove(entry.id);
        NotesLastEditedStore::setNoteID(note->id);
        MurmelaLog::info(QStringLiteral("Notes outbox drained \u2192 note %1").arg(note->id));
        ++written;
    }
    // One notification covers the whole replay: three notes written post it once, none written
    // posts nothing.
    if (written > 0) {
        // Always later and on the main thread, whichever thread replayed.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [] { NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange")); },
                Qt::QueuedConnection);
        }
    }
    return written;
}

NotesCaptureSaveResult NotesCaptureIngest::saveCapture(
    const QString &text, const QString &folderID, NotesOutboxKind kind)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    if (trimmed.isEmpty())
        return NotesCaptureSaveResult::failed();
    // The kind does not change how the note is written; it only labels the entry if the text has
    // to be queued.
    if (const std::optional<NoteItem> note = newNote(folderID, trimmed))
        return NotesCaptureSaveResult::saved(*note);
    return queue(kind, trimmed, folderID);
}

// Tries the outbox first, then the pending file. Both answer queued, so a caller cannot tell which
// one holds the text; notStored means that neither does.
NotesCaptureSaveResult NotesCaptureIngest::queue(
    NotesOutboxKind kind, const QString &text, const std::optional<QString> &folderID)
{
    if (m_outbox.enqueue(kind, text, folderID))
        return NotesCaptureSaveResult::queued();
    // The database takes no row now (a repair holds it, say): the words wait in a file of their
    // own, which the next replay empties.
    const NotesPendingCapture pending {QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), toRaw(kind), text,
        folderID, NotesDatabase::nowText()};
    // Only a successful keep may answer queued, because the caller takes that as leave to let go
    // of the text.
    if (NotesPendingCaptures::keep(pending)) {
        MurmelaLog::info(QStringLiteral("Notes capture kept outside the database until it takes writes again"));
        return NotesCaptureSaveResult::queued();
    }
    return NotesCaptureSaveResult::notStored();
}

// Turns a reported write into a confirmed one: the note is fetched again by id, and folder, title
// and body must equal what the write returned. Any difference counts as no note, so a save goes on
// to queue the text and a replay leaves its entry in place.
std::optional<NoteItem> NotesCaptureIngest::readBack(const std::optional<NoteItem> &written)
{
    if (!written)
        return std::nullopt;
    std::optional<NoteItem> stored = m_db.note(written->id);
    if (!stored || stored->folderID != written->folderID || stored->title != written->title
        || stored->body != written->body) {
        MurmelaLog::error(QStringLiteral("Notes capture: the note written did not read back"));
        return std::nullopt;
    }
    return stored;
}

std::optional<NoteItem> NotesCaptureIngest::newNote(const QString &folderID, const QString &trimmed)
{
    // The note a dictated capture makes, for typed captures and replays alike.
    return readBack(m_db.appendVoiceCapture(trimmed, folderID));
}

} // namespace murmela
