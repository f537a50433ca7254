#include "notes/store/NotesStore.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/store/NotesCombine.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/services/NotesFileDialogs.h"
#include "notes/services/NotesObsidianClient.h"
#include "notes/database/NotesSyncRunner.h"
#include "notes/services/NotesTelemetry.h"
#include "storage/MurmelaSQLiteGate.h"

// The editing operations of the notes store: each writes through the database, then brings the
// published state up to date itself and announces the changed note.

namespace murmela {

namespace {

using Event = NotesTelemetry::Event;

// The stored note with its pin flipped, as written; none when it is gone or the write failed.
std::optional<NoteItem> flipPin(NotesDatabase &db, const QString &id)
{
    std::optional<NoteItem> stored = db.note(id);
    if (!stored)
        return std::nullopt;
    stored->pinned = !stored->pinned;
    if (!db.updateNote(*stored))
        return std::nullopt;
    return db.note(id);
}

// The note taken out of the trash, as stored; none when it is gone or the write failed.
std::optional<NoteItem> restoreAndRead(NotesDatabase &db, const QString &id)
{
    if (!db.restoreNote(id))
        return std::nullopt;
    return db.note(id);
}

// The store's file choosers as panels; a chooser that is not there answers a cancel.
class ChooserDialogs final : public NotesFileDialogs
{
public:
    explicit ChooserDialogs(const NotesStore::Services &services)
        : m_services(services)
    {
    }

    std::optional<QString> askSavePath(const QString &suggestedName, const QString &filter) override
    {
        return m_services.chooseSaveFile ? m_services.chooseSaveFile(suggestedName, filter) : std::nullopt;
    }

    std::optional<QString> askOpenZip() override
    {
        return m_services.chooseOpenFile ? m_services.chooseOpenFile(zipFilter()) : std::nullopt;
    }

    static QString zipFilter() { return AppLanguageStore::shared().t(u"notes.filterZip") + QStringLiteral(" (*.zip)"); }

private:
    const NotesStore::Services &m_services;
};

QList<NoteItem> withoutNote(QList<NoteItem> notes, const QString &noteID)
{
    notes.removeIf([&](const NoteItem &note) { return note.id == noteID; });
    return notes;
}

void logImportFailure(const QString &cause)
{
    MurmelaLog::error(QStringLiteral("Obsidian import failed: ") + cause);
}

} // namespace

std::optional<QString> NotesStore::firstListedID() const
{
    return m_notes.isEmpty() ? std::nullopt : std::optional(m_notes.first().id);
}

void NotesStore::dropListedNote(const QString &noteID)
{
    setNotes(withoutNote(m_notes, noteID));
    QSet<QString> picked = m_combineSelection;
    picked.remove(noteID);
    setCombineSelection(picked);
    if (m_selectedNoteID == noteID)
        setSelectedNoteID(firstListedID());
}

bool NotesStore::saveNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    QElapsedTimer started;
    started.start();
    // The note is read back as stored in the save's transaction; none when the database's own
    // rule sent an emptied note to the trash instead.
    const NotesDatabase::SavedNote saved = m_db.updateNoteReadingBack(note);
    return takeSaved(id, saved, started.elapsed());
}

std::function<std::function<bool()>(const NoteItem &)> NotesStore::queuedSave()
{
    return [this, db = &m_db, live = alive()](const NoteItem &note) -> std::function<bool()> {
        QElapsedTimer started;
        started.start();
        NotesDatabase::SavedNote saved;
        if (db->note(note.id))
            saved = db->updateNoteReadingBack(note);
        // A store gone meanwhile has no list to bring up to date: the database's answer stands,
        // and is announced all the same.
        return [this, live, post = m_services.postNotesChanged, id = note.id, saved, ms = started.elapsed()] {
            if (live())
                return takeSaved(id, saved, ms, false);
            if (saved.saved && post)
                post(id);
            return saved.saved;
        };
    };
}

QCoro::Task<bool> NotesStore::saveNoteAsync(NoteItem note)
{
    auto saving = MurmelaSQLiteGate::awaitSync([write = queuedSave(), note]() -> std::function<bool()> {
        try {
            return write(note);
        } catch (...) {
            // What the database says may quote the note: only the fact is logged.
            MurmelaLog::error(QStringLiteral("Note save failed with an exception"));
            return nullptr;
        }
    });
    const std::function<bool()> answer = co_await std::move(saving);
    co_return answer &&answer();
}

bool NotesStore::takeSaved(const QString &id, const NotesDatabase::SavedNote &saved, qint64 startedMs, bool select)
{
    if (!saved.saved) {
        NotesTelemetry::record(Event::autosaveFail);
        return false;
    }
    const std::optional<NoteItem> &fresh = saved.note;
    NotesTelemetry::record(Event::autosaveOk);
    NotesTelemetry::recordLatency(Event::autosaveOk, startedMs);
    if (!fresh) {
        // The user emptied the note and the trash took it: that was the change they made.
        dropListedNote(id);
        announce(id);
        return true;
    }
    NotesLastEditedStore::setNoteID(id);
    if (!patchListedNote(*fresh))
        refreshNotes();
    if (select)
        setSelectedNoteID(id);
    announce(id);
    return true;
}

void NotesStore::deleteNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    if (!m_db.deleteNote(id))
        return;
    setNotes(withoutNote(m_notes, id));
    setSelectedNoteID(firstListedID());
    announce(id);
}

void NotesStore::restoreNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    takeRestored(id, restoreAndRead(m_db, id));
}

QCoro::Task<std::optional<NoteItem>> NotesStore::restoreNoteAsync(QString noteID)
{
    const Live live = alive();
    auto restoring = MurmelaSQLiteGate::awaitSync([db = &m_db, noteID] { return restoreAndRead(*db, noteID); });
    const std::optional<NoteItem> fresh = co_await std::move(restoring);
    if (!live())
        co_return std::nullopt;
    takeRestored(noteID, fresh);
    co_return fresh;
}

void NotesStore::takeRestored(const QString &id, const std::optional<NoteItem> &fresh)
{
    if (!fresh)
        return;
    patchListedNote(*fresh);
    announce(id);
}

void NotesStore::permanentlyDeleteNote(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the changes of the list below replace.
    const QString id = note.id;
    if (m_db.permanentlyDeleteNote(id))
        takeDeletedForever(id);
}

QCoro::Task<void> NotesStore::permanentlyDeleteNoteAsync(QString noteID)
{
    const Live live = alive();
    auto deleting = MurmelaSQLiteGate::awaitSync([db = &m_db, noteID] { return db->permanentlyDeleteNote(noteID); });
    if (co_await std::move(deleting) && live())
        takeDeletedForever(noteID);
}

void NotesStore::takeDeletedForever(const QString &id)
{
    setNotes(withoutNote(m_notes, id));
    if (m_selectedNoteID == id)
        setSelectedNoteID(firstListedID());
    announce(id);
}

void NotesStore::togglePin(const NoteItem &note)
{
    // `note` may be one of the listed notes, which the patch below replaces.
    const QString id = note.id;
    const std::optional<NoteItem> fresh = flipPin(m_db, id);
    if (!fresh)
        return;
    patchListedNote(*fresh);
    announce(id);
}

QCoro::Task<void> NotesStore::togglePinAsync(QString noteID)
{
    const Live live = alive();
    auto flipping = MurmelaSQLiteGate::awaitSync([db = &m_db, noteID] { return flipPin(*db, noteID); });
    const std::optional<NoteItem> fresh = co_await std::move(flipping);
    if (!fresh || !live())
        co_return;
    patchListedNote(*fresh);
    announce(noteID);
}

std::optional<NoteFolder> NotesStore::createFolder(const QString &name, const std::optional<QString> &parentID)
{
    std::optional<NoteFolder> folder = m_db.createFolder(name, parentID, QStringLiteral("folder"));
    if (folder)
        reloadMetadata();
    return folder;
}

std::optional<NoteTag> NotesStore::createTag(const QString &slug, const std::optional<QString> &anchorFolderID)
{
    std::optional<NoteTag> tag = m_db.createTag(slug, std::nullopt, anchorFolderID);
    if (tag)
        reloadMetadata();
    return tag;
}

bool NotesStore::addTag(const QString &slug, const NoteItem &note)
{
    const std::optional<NoteTag> tag = m_db.createTag(slug, std::nullopt, m_selectedFolderID);
    if (!tag)
        return false;
    bool tagged = true;
    if (!note.tagIDs.contains(tag->id)) {
        NoteItem tagging = note;
        tagging.tagIDs.append(tag->id);
        tagged = saveNote(tagging);
    }
    reloadMetadata();
    return tagged;
}

QCoro::Task<void> NotesStore::addTagAsync(QString slug, QString noteID)
{
    const Live live = alive();
    QElapsedTimer started;
    started.start();
    struct Tagged
    {
        bool tagMade = false;
        // None when the stored note carries the tag already (or is gone).
        std::optional<NotesDatabase::SavedNote> saved;
    };
    auto tagging = MurmelaSQLiteGate::awaitSync([db = &m_db, slug, noteID, folderID = m_selectedFolderID] {
        Tagged made;
        const std::optional<NoteTag> tag = db->createTag(slug, std::nullopt, folderID);
        if (!tag)
            return made;
        made.tagMade = true;
        std::optional<NoteItem> stored = db->note(noteID);
        if (!stored)
            return made;
        if (!stored->tagIDs.contains(tag->id)) {
            stored->tagIDs.append(tag->id);
            made.saved = db->updateNoteReadingBack(*stored);
        }
        return made;
    });
    const Tagged made = co_await std::move(tagging);
    if (!made.tagMade || !live())
        co_return;
    if (made.saved)
        takeSaved(noteID, *made.saved, started.elapsed());
    reloadMetadata();
}

void NotesStore::setCombineSelected(const QString &noteID, bool selected)
{
    QSet<QString> picked = m_combineSelection;
    if (selected)
        picked.insert(noteID);
    else
        picked.remove(noteID);
    setCombineSelection(picked);
}

void NotesStore::selectAllVisibleNotes()
{
    QSet<QString> picked;
    for (const NoteItem &note : m_notes)
        picked.insert(note.id);
    setCombineSelection(picked);
}

bool NotesStore::combineSelectedNotes()
{
    if (m_combineSelection.size() < 2)
        return false;
    QList<NoteItem> chosen;
    for (const NoteItem &note : m_notes) {
        if (!m_combineSelection.contains(note.id))
            continue;
        // The merge keeps every note's images and canvases: a note listed without its blocks is
        // read whole.
        if (note.blocksRead)
            chosen.append(note);
        else if (std::optional<NoteItem> whole = m_db.note(note.id))
            chosen.append(std::move(*whole));
    }
    if (chosen.size() < 2)
        return false;
    const std::optional<NoteItem> merged = NotesCombine::merge(chosen, m_selectedNoteID);
    if (!merged)
        return false;
    // The others go to the trash only once their content is safe in the survivor.
    if (!m_db.updateNote(*merged) || !m_db.note(merged->id))
        return false;
    for (const NoteItem &note : chosen) {
        if (note.id == merged->id)
            continue;
        QStringList reminderIDs;
        m_db.query("SELECT id FROM note_reminders WHERE note_id = ?;", {note.id},
            [&](const SQLiteRow &row) { reminderIDs.append(row.text(0)); });
        // A note whose reminders did not move keeps them, and stays out of the trash.
        if (!m_db.run("UPDATE note_reminders SET note_id = ? WHERE note_id = ?;", {merged->id, note.id}))
            continue;
        // The service learns of the reminders' new note with the next push.
        for (const QString &reminderID : reminderIDs)
            m_db.markSyncDirty(QStringLiteral("reminder"), reminderID);
        m_db.deleteNote(note.id);
    }
    setCombineSelection({});
    refreshNotes();
    setSelectedNoteID(merged->id);
    announce(merged->id);
    return true;
}

NotesBulkResult NotesStore::bulkMoveSelected(const QString &folderID)
{
    NotesBulkResult result;
    if (m_combineSelection.isEmpty())
        return result;
    QStringList moved;
    QSet<QString> notMoved;
    for (const QString &id : m_combineSelection) {
        if (m_db.moveNote(id, folderID))
            moved.append(id);
        else
            notMoved.insert(id);
    }
    setCombineSelection(notMoved);
    refreshNotes();
    for (const QString &id : moved)
        announce(id);
    return {int(moved.size()), int(notMoved.size())};
}

NotesBulkResult NotesStore::bulkDeleteSelected()
{
    NotesBulkResult result;
    if (m_combineSelection.isEmpty())
        return result;
    QSet<QString> notTrashed;
    const QSet<QString> picked = m_combineSelection;
    for (const QString &id : picked) {
        if (!m_db.deleteNote(id)) {
            notTrashed.insert(id);
            ++result.failed;
            continue;
        }
        setNotes(withoutNote(m_notes, id));
        announce(id);
        ++result.changed;
    }
    setCombineSelection(notTrashed);
    if (m_selectedNoteID && std::none_of(m_notes.cbegin(), m_notes.cend(), [&](const NoteItem &note) {
            return note.id == *m_selectedNoteID;
        }))
        setSelectedNoteID(firstListedID());
    return result;
}

NotesBulkResult NotesStore::bulkAddTag(const QString &slug)
{
    NotesBulkResult result;
    const QString trimmed = NotesEmptyGuard::trimmed(slug);
    if (trimmed.isEmpty() || m_combineSelection.isEmpty())
        return result;
    const std::optional<NoteTag> tag = m_db.createTag(trimmed, std::nullopt, m_selectedFolderID);
    if (!tag)
        return result;
    QSet<QString> untagged;
    for (const QString &id : m_combineSelection) {
        std::optional<NoteItem> note = m_db.note(id);
        if (note && note->tagIDs.contains(tag->id))
            continue;
        if (note) {
            note->tagIDs.append(tag->id);
            if (m_db.updateNote(*note)) {
                ++result.changed;
                continue;
            }
        }
        // Gone from the live notes, or not saved: not tagged.
        untagged.insert(id);
        ++result.failed;
    }
    setCombineSelection(untagged);
    reloadMetadata();
    refreshNotes();
    return result;
}

bool NotesStore::handleDragDrop(const NotesDragPayload &payload, const QString &folderID)
{
    if (payload.kind == NotesDragKind::note) {
        if (!m_db.moveNote(payload.id, folderID))
            return false;
        refreshNotes();
        announce(payload.id);
        return true;
    }
    if (!m_db.reparentFolder(payload.id, folderID))
        return false;
    reloadMetadata();
    refreshNotes();
    return true;
}

std::optional<NoteItem> NotesStore::createNoteFromSnippet(const QString &trigger, const QString &expansion)
{
    const QString title = NotesEmptyGuard::trimmed(trigger);
    const QString body = NotesEmptyGuard::trimmed(expansion);
    if (title.isEmpty() || body.isEmpty())
        return std::nullopt;
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
    const std::optional<NoteItem> created = m_db.createNote(inbox, title, body);
    if (!created)
        return std::nullopt;
    setSelectedFolderID(inbox);
    setSelectedSmartCollection(std::nullopt);
    prependNoteIfVisible(*created);
    setSelectedNoteID(created->id);
    announce(created->id);
    return created;
}

NotesExportOutcome NotesStore::exportVisibleNotesMarkdown()
{
    const QString text = NotesMarkdownExport::renderNotes(m_notes, m_folders, m_tags);
    QString base = QStringLiteral("notes");
    for (const NoteFolder &folder : m_folders) {
        if (folder.id == m_selectedFolderID) {
            base = folder.name;
            break;
        }
    }
    ChooserDialogs dialogs(m_services);
    return NotesMarkdownExport::savePanel(
        dialogs, text, NotesMarkdownExport::sanitizeFilename(base) + QStringLiteral("-export.md"));
}

NotesExportOutcome NotesStore::exportVisibleNotesZip()
{
    ChooserDialogs dialogs(m_services);
    return NotesMarkdownExport::exportNotesZip(dialogs, m_notes, m_folders, m_tags, QStringLiteral("murmela-notes"));
}

NotesExportOutcome NotesStore::exportObsidianVaultZip()
{
    ChooserDialogs dialogs(m_services);
    return NotesMarkdownExport::exportObsidianVaultZip(
        dialogs, m_notes, m_folders, m_tags, QStringLiteral("murmela-notes"));
}

QCoro::Task<NotesImportOutcome> NotesStore::importObsidianVaultZip()
{
    ChooserDialogs dialogs(m_services);
    const std::optional<QString> path = dialogs.askOpenZip();
    if (!path || path->isEmpty())
        co_return NotesImportOutcome {NotesImportOutcome::Status::cancelled, {}};
    auto pendingImportArchive = importArchive(*path);
    co_return co_await std::move(pendingImportArchive);
}

QCoro::Task<NotesImportOutcome> NotesStore::importArchive(QString path)
{
    using Status = NotesImportOutcome::Status;
    // The store may be gone when an await returns: the task keeps what it needs of it.
    const Live live = alive();
    const Services services = m_services;
    const std::optional<QString> baseURL = services.baseURL();
    if (!baseURL)
        co_return NotesImportOutcome {Status::notSignedIn, {}};
    QString token;
    try {
        auto pendingAccessToken = services.accessToken(*baseURL);
        token = co_await std::move(pendingAccessToken);
    } catch (const std::exception &) {
        co_return NotesImportOutcome {Status::notSignedIn, {}};
    }
    try {
        QByteArray data = NotesObsidianClient::readArchive(path);
        const QString filename = QFileInfo(path).fileName();
        if (services.importVaultZip) {
            auto pendingImportVaultZip2 = services.importVaultZip(*baseURL, token, std::move(data), filename);
            co_await std::move(pendingImportVaultZip2);
        } else {
            auto pendingImportVaultZip
                = NotesObsidianClient::importVaultZip(*baseURL, token, std::move(data), filename);
            co_await std::move(pendingImportVaultZip);
        }
    } catch (const std::exception &error) {
        logImportFailure(describe(error));
        co_return NotesImportOutcome {Status::failed, describe(error)};
    }
    try {
        if (services.syncNotes) {
            auto pendingSyncNotes2 = services.syncNotes(*baseURL, token);
            co_await std::move(pendingSyncNotes2);
        } else {
            auto pendingSyncNotes = NotesSyncUnavailable().syncNotes(*baseURL, token);
            co_await std::move(pendingSyncNotes);
        }
    } catch (const std::exception &error) {
        logImportFailure(describe(error));
        co_return NotesImportOutcome {Status::importedNotSynced, describe(error)};
    }
    if (live())
        reload();
    co_return NotesImportOutcome {Status::imported, {}};
}

} // namespace murmela
