/*
 * Settles a note conflict in two phases and can then push the result. The store functions stamp
 * the note, save it and read it back; settle then drops the conflict entry and announces the
 * change. keepLocal and merge run both phases in one call, while a caller of the store functions
 * has to call settle itself after a true result. The push is a separate coroutine that neither of
 * them starts.
 */
#include "notes/store/NotesConflictResolver.h"

#include "base/Graphemes.h"
#include "base/NotificationCenter.h"
#include "foundation/config/ConfigStore.h"
#include "notes/records/NotesEmptyGuard.h"
#include "storage/SyncConflictStore.h"

namespace murmela::NotesConflictResolver {

namespace {

// The fields a save keeps as given; the database sets the time and rebuilds the blocks.
bool readsBackAsSaved(NotesDatabase &db, const NoteItem &saved)
{
    const auto stored = db.note(saved.id);
    return stored && stored->folderID == saved.folderID && stored->title == saved.title && stored->body == saved.body
        && stored->checklist == saved.checklist && stored->pinned == saved.pinned && stored->tagIDs == saved.tagIDs;
}

bool saveStamped(NotesDatabase &db, NoteItem note)
{
    note.updatedAt = QDateTime::currentDateTimeUtc();
    return db.updateNote(note) && readsBackAsSaved(db, note);
}

QCoro::Task<std::optional<StoredAuthTokens>> storedTokens()
{
    auto pendingLoad = AuthTokenStorage(AuthTokenStorage::detectBackend()).load();
    co_return co_await std::move(pendingLoad);
}

} // namespace

// The conflict goes, and the windows hear of it, only for a decision that is stored.
bool keepLocal(const QString &noteID, NotesDatabase &db)
{
    if (!storeKeptLocal(noteID, db))
        return false;
    settle(noteID);
    return true;
}

bool merge(const NoteItem &local, const NotesSyncPayload::Note &cloud, NotesDatabase &db)
{
    if (!storeMerged(local, cloud, db))
        return false;
    settle(local.id);
    return true;
}

bool storeKeptLocal(const QString &noteID, NotesDatabase &db)
{
    // Loads the note afresh, so what gets stamped is the version in the database now.
    const auto note = db.note(noteID);
    return note && saveStamped(db, *note);
}

void settle(const QString &noteID)
{
    SyncConflictStore::removeNoteConflict(noteID);
    NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), noteID}});
}

bool storeMerged(const NoteItem &local, const NotesSyncPayload::Note &cloud, NotesDatabase &db)
{
    // Builds on the `local` passed in, without loading the note again, so the caller must hand
    // over its current content.
    NoteItem merged = local;
    const QString cloudTitle = NotesEmptyGuard::trimmed(cloud.title);
    // Lengths are compared as the user sees characters, and a tie keeps the local title: "Plan"
    // (4) gives way to "Plan B" (6), but not to "Idea" (4).
    if (!cloudTitle.isEmpty() && graphemeCount(cloudTitle) > graphemeCount(local.title))
        merged.title = cloudTitle;
    const QString cloudBody = NotesEmptyGuard::trimmed(cloud.body);
    // Local "A" with cloud "B" gives "A", a blank line and "B"; a blank or identical cloud body
    // changes nothing.
    if (!cloudBody.isEmpty() && cloudBody != local.body)
        merged.body = local.body.isEmpty() ? cloudBody : local.body + QLatin1String("\n\n") + cloudBody;
    return saveStamped(db, merged);
}

QCoro::Task<bool> pushIfCloudSync(std::shared_ptr<NotesSyncRunner> runner, TokenLoader loadTokens)
{
    // Lives in the coroutine until it ends, which keeps the `config` reference valid across the
    // awaits below.
    const ConfigStore configStore;
    const AppConfig &config = configStore.config();
    if (config.notesStorage != NotesStorage::CloudSync || !runner)
        co_return false;
    // Not one co_await on a conditional expression of two tasks: g++ 12 crashes at run time on it.
    std::optional<StoredAuthTokens> tokens;
    if (loadTokens) {
        auto pendingLoadTokens = loadTokens();
        tokens = co_await std::move(pendingLoadTokens);
    } else {
        auto pendingStoredTokens = storedTokens();
        tokens = co_await std::move(pendingStoredTokens);
    }
    if (!tokens)
        co_return false;
    try {
        auto pendingSyncNotes = runner->syncNotes(config.apiBaseURL, tokens->accessToken);
        co_await std::move(pendingSyncNotes);
    } catch (...) {
        // Whatever the pass throws becomes false; the decision stored earlier is not undone by a
        // failed push.
        co_return false;
    }
    co_return true;
}

} // namespace murmela::NotesConflictResolver
