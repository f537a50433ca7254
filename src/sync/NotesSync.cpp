// The notes pass: read what the service has, take it in, push what changed here.
#include "sync/NotesSync.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QUuid>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include "account/AccountHttp.h"
#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "notes/database/NotesDatabase.h"
#include "notes/services/NotesSyncStatus.h"
#include "notes/services/NotesTelemetry.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncConflictStore.h"
#include "sync/SyncLane.h"
#include "sync/SyncRequest.h"
#include "sync/SyncService.h"

namespace murmela::SyncService {

// Failures without an HTTP status also come through here with -1, which then stands in the message
// as the number.
NotesSyncError NotesSyncError::unexpectedStatus(int status)
{
    return NotesSyncError(status,
        AppLanguageStore::fillPlaceholders(
            AppLanguageStore::shared().t(u"notes.syncErrorStatus"), {QString::number(status)}));
}

// The same error with one flag more, by which retryingSync() knows that another attempt would send
// the same changes into the same refusal.
NotesSyncError NotesSyncError::refusedPush(int status)
{
    NotesSyncError error = unexpectedStatus(status);
    error.m_refusedPush = true;
    return error;
}

NotesSyncError NotesSyncError::invalidURL()
{
    return NotesSyncError(kInvalidURL, AppLanguageStore::shared().t(u"notes.syncErrorAddress"));
}

namespace Notes {

namespace {

using Event = NotesTelemetry::Event;
using Note = NotesSyncPayload::Note;
using JournalEntry = NotesDatabase::SyncJournalEntry;

constexpr const char *kFullyLoaded = "notes_cloud_fully_loaded";
constexpr const char *kNotesDidChange = "murmela.notesDidChange";

// Shared by every pass of the process; while the function is empty, pauseBefore() works out its
// own pause.
std::function<int(int)> &retryPause()
{
    static std::function<int(int)> pause;
    return pause;
}

NotesDatabase &store()
{
    return NotesDatabase::shared();
}

// The conflicts and unread rows kept in the defaults reach the disk before the cursor passes
// them, since the service does not send them again; awaited off the caller's thread. A refused
// write is told by the settings' notice and the rows stay in memory.
QCoro::Task<void> keptOnDisk()
{
    QFuture<bool> written = UserDefaults::shared().written();
    co_await awaitFromLoop(written);
}

// A step of the store on the gate, awaited off the caller's thread.
template <typename F> auto onGate(F body)
{
    return MurmelaSQLiteGate::awaitSync(std::move(body));
}

bool fullyLoaded()
{
    // A value other than "1", a missing one included, reads as not loaded, which leads to a read
    // of every page.
    return store().syncMeta(QLatin1String(kFullyLoaded)) == QStringLiteral("1");
}

void postNotesChanged()
{
    NotificationCenter::shared().post(QLatin1String(kNotesDidChange));
}

// The four arrays are sent even when they are empty, and a payload without a reminders list gives
// an empty one.
QByteArray pushBody(const NotesSyncPayload &payload, qint64 baseVersion, bool fullSnapshot)
{
    QJsonArray folders, tags, notes, reminders;
    for (const auto &folder : payload.folders)
        folders.append(folderDict(folder));
    for (const auto &tag : payload.tags)
        tags.append(tagDict(tag));
    for (const auto &note : payload.notes)
        notes.append(noteDict(note));
    for (const auto &reminder : payload.reminders.value_or(QList<NotesSyncPayload::Reminder> {}))
        reminders.append(reminderDict(reminder));
    const QJsonObject body {{QStringLiteral("base_version"), baseVersion},
        {QStringLiteral("full_snapshot"), fullSnapshot}, {QStringLiteral("folders"), folders},
        {QStringLiteral("tags"), tags}, {QStringLiteral("notes"), notes}, {QStringLiteral("reminders"), reminders}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Conflicting notes by id, the later list's copy in place of an earlier one.
QList<Note> unite(QList<Note> first, const QList<Note> &second)
{
    for (const Note &note : second) {
        // A copy found again replaces the earlier one in its place, so uniting [a, b] with [b2,
        // c], where b2 has the id of b, gives [a, b2, c].
        const auto same = std::find_if(first.begin(), first.end(), [&](const Note &n) { return n.id == note.id; });
        if (same != first.end())
            *same = note;
        else
            first.append(note);
    }
    return first;
}

void keepConflicts(const QList<Note> &notes)
{
    // An empty list removes the stored conflicts, so this is to be called with one only when an
    // answer has shown that there are none.
    if (notes.isEmpty()) {
        SyncConflictStore::clearNotes();
        return;
    }
    // Saving posts the change notification.
    SyncConflictStore::save(QLatin1String(SyncConflictStore::kNotesKey), notes);
    notifyConflicts(QStringLiteral("notes"), int(notes.size()));
    NotesTelemetry::record(Event::syncConflict, notes.size(), QStringLiteral("note"));
}

// A body of the notes endpoints as `T`, the rows that do not read taken out first and kept with
// the conflicts as they came (once each): one bad row must not refuse the rest and stall the pull.
template <typename T> T decodeRows(const QByteArray &body)
{
    QString error;
    std::optional<QJsonObject> object = json::parseObject(body, &error);
    if (!object)
        throw Error(QStringLiteral("json"), 0, error.isEmpty() ? QStringLiteral("not a JSON object") : error);
    // This takes the unread rows out of the object itself, so the decode at the end sees only the
    // rest. That decode still throws when something other than those rows does not fit.
    const QList<NotesSyncPayload::UnreadRow> unread = NotesSyncPayload::takeUnreadRows(*object);
    if (!unread.isEmpty()) {
        const QString key = QLatin1String(SyncConflictStore::kNotesUnreadKey);
        QJsonArray kept = SyncConflictStore::storedArray(key);
        for (const NotesSyncPayload::UnreadRow &row : unread) {
            // Compared in encoded form: a bad row that comes with every pull is stored the first
            // time and found the next.
            const QJsonObject entry = json::encode(row);
            if (!kept.contains(entry))
                kept.append(entry);
        }
        SyncConflictStore::saveArray(key, kept);
        MurmelaLog::error(
            QStringLiteral("Notes sync: %1 row(s) did not read; kept with the conflicts").arg(unread.size()));
    }
    return json::decodeOrThrow<T>(*object);
}

void notifyDeltaChanges(const RemoteNotesDelta &delta)
{
    // A set, so that a note changed together with two of its reminders is announced once.
    QSet<QString> ids;
    for (const Note &note : delta.notes.value_or(QList<Note> {}))
        ids.insert(note.id);
    for (const auto &reminder : delta.reminders.value_or(QList<NotesSyncPayload::Reminder> {}))
        ids.insert(reminder.note_id);
    if (!ids.isEmpty()) {
        for (const QString &id : ids)
            NotificationCenter::shared().post(QLatin1String(kNotesDidChange), {{QStringLiteral("object"), id}});
    } else if (!delta.folders.value_or(QList<NotesSyncPayload::Folder> {}).isEmpty()
        || !delta.tags.value_or(QList<NotesSyncPayload::Tag> {}).isEmpty()) {
        // Reached only when no note is concerned; the notification then names no object.
        postNotesChanged();
    }
}

// Collects the ids of the records that wait to be sent by reading them off the partial export. It
// must run in the same gate step as the export it is merged with, or an edit in between would
// count as settled.
Journalled journalled()
{
    Journalled ids;
    const NotesSyncPayload dirty = store().exportPartialSyncSnapshot();
    for (const auto &folder : dirty.folders)
        ids.folders.insert(folder.id);
    for (const auto &tag : dirty.tags)
        ids.tags.insert(tag.id);
    for (const auto &note : dirty.notes)
        ids.notes.insert(note.id);
    return ids;
}

// What taking the service's copy in did: whether it was imported, and the incoming notes left to
// the local edits that wait in the journal (the conflicts the user settles).
struct Taken
{
    // True from the start, so that a step which had nothing to import does not look like a failed
    // one.
    bool ok = true;
    bool imported = false;
    QList<Note> keptIncoming;
};

// The service's copy imported as it stands, every record still meeting the stored one by the sync
// rule, or first merged with the local snapshot; one block on the gate, so that an edit made in
// between cannot be lost to an older export.
Taken importRemote(const NotesSyncPayload &remote, bool merge)
{
    // The callers are already inside a step given to awaitSync(), so this call nests in it.
    return MurmelaSQLiteGate::sync([&] {
        NotesDatabase &db = store();
        Taken taken;
        taken.imported = true;
        QList<Note> keptByImport;
        if (merge) {
            const NotesSyncPayload merged
                = mergeNotesSnapshots(db.exportSyncSnapshot(), remote, journalled(), &taken.keptIncoming);
            // The import applies its own rule to the merged rows and can leave further incoming
            // notes aside; these are united with those the merge has set apart.
            taken.ok = db.importSyncSnapshot(merged, &keptByImport);
        } else {
            taken.ok = db.importSyncSnapshot(remote, &keptByImport);
        }
        taken.keptIncoming = unite(taken.keptIncoming, keptByImport);
        return taken;
    });
}

// A single note or one folder that is not a system folder is enough. System folders alone still
// count as an empty store, and tags are not looked at.
bool hasUserData()
{
    NotesDatabase &db = store();
    if (!db.notes(NotesDatabase::ListFilter {}).isEmpty())
        return true;
    for (const NoteFolder &folder : db.folders(false)) {
        if (!folder.isSystem)
            return true;
    }
    return false;
}

// Takes the service's whole copy in: as it stands into an empty store, merged into one that holds
// the user's data and is behind it.
QCoro::Task<QList<Note>> takeIn(RemoteNotes remote)
{
    // The version held before the import; the step compares it with the incoming one to tell
    // whether the store is behind.
    const qint64 local = store().notesCloudVersion();
    auto step = [remote = std::move(remote), local] {
        Taken taken;
        // With user data, version 5 here and 7 on the service lead to a merge, while 7 and 7
        // import nothing. A store without user data takes the copy in whatever the versions are.
        if (!hasUserData())
            taken = importRemote(remote.payload, false);
        else if (local < remote.version)
            taken = importRemote(remote.payload, true);
        // The version moves in the same gate step as the rows and only after they were stored;
        // moved alone, it would make the next delta skip them.
        if (taken.ok && taken.imported)
            store().setNotesCloudVersion(remote.version);
        return taken;
    };
    QCoro::Task<Taken> taking = onGate(std::move(step));
    const Taken taken = co_await std::move(taking);
    // A store that could not take the copy in must not push over it.
    if (!taken.ok)
        throw NotesSyncError::unexpectedStatus(-1);
    if (taken.imported)
        postNotesChanged();
    co_return taken.keptIncoming;
}

// Fills a store that holds fewer notes than the service last counted, before anything is pushed
// from it. It returns the incoming notes left to local edits, or an empty list when no load was
// needed.
QCoro::Task<QList<Note>> ensureFullNotesSnapshotBeforePush(QString baseURL, QString token)
{
    QCoro::Task<std::optional<qint64>> checking = onGate([]() -> std::optional<qint64> {
        if (fullyLoaded())
            return std::nullopt;
        const qint64 total = store().notesCloudNotesTotal();
        const qint64 local = store().notes(NotesDatabase::ListFilter {}).size();
        // With a total of 120, a store of 80 notes is loaded again and one of 120 is not. A total
        // of 0 or less gives nothing to compare with.
        if (total <= 0 || local >= total)
            return std::nullopt;
        return local;
    });
    const std::optional<qint64> local = co_await std::move(checking);
    // The count only serves as a sign that the load is needed; its value is not used further.
    if (!local)
        co_return QList<Note> {};
    QCoro::Task<std::optional<RemoteNotes>> reading = fetchAllNotesPages(baseURL, token);
    std::optional<RemoteNotes> remote = co_await std::move(reading);
    if (!remote)
        co_return QList<Note> {};
    auto step = [remote = std::move(*remote)] {
        // A store that never took a version, or holds no notes, has nothing to merge, and the copy
        // goes in directly. Unlike in takeIn(), the two versions are not compared.
        const bool merge = store().notesCloudVersion() >= 1 && !store().notes(NotesDatabase::ListFilter {}).isEmpty();
        const Taken taken = importRemote(remote.payload, merge);
        if (taken.ok)
            store().setNotesCloudVersion(remote.version);
        return taken;
    };
    QCoro::Task<Taken> importing = onGate(std::move(step));
    const Taken taken = co_await std::move(importing);
    if (!taken.ok)
        throw NotesSyncError::unexpectedStatus(-1);
    postNotesChanged();
    co_return taken.keptIncoming;
}

// What one answered push brings back: the version that becomes the base of the next push, and the
// notes the service reported as conflicting.
struct PushOutcome
{
    qint64 version = 0;
    QList<Note> conflicts;
};

// Sends `put` and settles it: on 200 the journal entries it carried leave and its key goes.
QCoro::Task<PushOutcome> send(QUrl url, QString baseURL, QString token, NotesDatabase::PendingPut put)
{
    AccountHttp::Request request;
    request.method = "PUT";
    request.url = url;
    request.bearerToken = token;
    request.jsonBody = put.body;
    AccountHttp::Extras extras;
    // The key belongs to the stored put, not to this attempt, so a body sent again after a lost
    // answer carries the key it had before.
    extras.headers.append({"X-Murmela-Idempotency-Key", put.key.toUtf8()});
    QCoro::Task<AccountHttp::Reply> exchanging = AccountHttp::exchange(std::move(request), std::move(extras));
    const AccountHttp::Reply reply = co_await std::move(exchanging);
    if (reply.status != 200) {
        NotesTelemetry::record(Event::syncPushFail);
        // A transport failure without an HTTP status is counted above but not reported here.
        if (reply.status > 399)
            NotesTelemetry::reportSyncFailure(reply.status, baseURL, token);
        // The stored put is left alone on this path, and the next pass sends it again before
        // building a new one.
        if (!NotesSyncError::isDefinitiveRefusal(reply.status))
            throw NotesSyncError::unexpectedStatus(reply.status);
        // The service read this body and will not take it: sending it again would hold every later
        // change back. The journal keeps the changes, and the next push is built anew under a new key.
        QCoro::Task<bool> dropping = onGate([key = put.key] { return store().dropPendingPut(key); });
        co_await std::move(dropping);
        throw NotesSyncError::refusedPush(reply.status);
    }
    const NotesPutResponse answer = AccountHttp::decodeBody<NotesPutResponse>(reply.body);
    // Only the entries that travelled in this body are confirmed, so an edit made while the
    // request was under way stays in the journal for the next push.
    auto confirm = [version = answer.version, carried = put.carried] { return store().confirmPut(version, carried); };
    QCoro::Task<bool> confirming = onGate(std::move(confirm));
    // Unconfirmed here, the same body goes again under its key.
    if (!co_await std::move(confirming))
        throw NotesSyncError::unexpectedStatus(-1);
    PushOutcome outcome;
    outcome.version = answer.version;
    if (answer.conflicts && answer.conflicts->notes)
        outcome.conflicts = *answer.conflicts->notes;
    co_return outcome;
}

// Sends the push that waits for its answer, then (when the journal holds more, or `always`) a
// new one. Returns the version the service answered last.
QCoro::Task<qint64> pushNotesLocal(
    QString baseURL, QString token, qint64 baseVersion, bool always, QList<Note> keptLocal)
{
    const QUrl url = Request::address(baseURL, QStringLiteral("/sync/notes"));
    if (!url.isValid())
        throw NotesSyncError::invalidURL();
    QList<Note> conflicts;
    bool answered = false;
    // The waiting put goes first: the next body must be built on the version its answer brings.
    QCoro::Task<std::optional<NotesDatabase::PendingPut>> reading = onGate([] { return store().pendingPut(); });
    if (std::optional<NotesDatabase::PendingPut> pending = co_await std::move(reading)) {
        QCoro::Task<PushOutcome> sending = send(url, baseURL, token, std::move(*pending));
        const PushOutcome outcome = co_await std::move(sending);
        // If the pull gave version 7 and this answer says 8, the new push is built on 8.
        baseVersion = outcome.version;
        conflicts = outcome.conflicts;
        answered = true;
        // The service has just been answered to, so a second push is worth sending only if the
        // journal holds more.
        always = false;
    }

    struct Built
    {
        std::optional<NotesDatabase::PendingPut> put;
        bool stored = false;
    };
    // Reading the journal, exporting and storing the put form one gate step. An edit falls either
    // before it and is carried, or after it and stays for a later push.
    auto build = [baseVersion, always]() -> Built {
        NotesDatabase &db = store();
        const bool loaded = fullyLoaded();
        const bool dirty = db.hasSyncDirty();
        // Nothing changed on either side: nothing to send.
        if (!dirty && !always)
            return {};
        // A loaded store with changes sends only those. A loaded one without changes sends
        // everything as a full snapshot. One that is not loaded sends all it has but without that
        // claim, since notes missing here may still exist on the service.
        const bool partial = loaded && dirty;
        NotesDatabase::PendingPut put;
        // The export also fills in the journal entries it covers, which send() needs later to
        // confirm exactly these.
        NotesSyncPayload payload
            = partial ? db.exportPartialSyncSnapshot(&put.carried) : db.exportSyncSnapshot(&put.carried);
        put.body = pushBody(payload, baseVersion, loaded && !dirty);
        // Each newly built body gets a key of its own, stored with it before the request leaves.
        put.key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const bool stored = db.storePendingPut(put);
        return {std::move(put), stored};
    };
    QCoro::Task<Built> building = onGate(std::move(build));
    Built built = co_await std::move(building);
    if (built.put) {
        QCoro::Task<PushOutcome> sending = send(url, baseURL, token, std::move(*built.put));
        const PushOutcome outcome = co_await std::move(sending);
        baseVersion = outcome.version;
        conflicts = unite(conflicts, outcome.conflicts);
        answered = true;
    }
    // An answered push replaces the stored conflicts, and clears them when both lists are empty.
    // Without an answer only new ones are stored, and earlier ones stay as they are when there are
    // none.
    if (answered)
        keepConflicts(unite(keptLocal, conflicts));
    else if (!keptLocal.isEmpty())
        keepConflicts(keptLocal);
    co_return baseVersion;
}

// The incoming copies of the notes the delta left to their local edits.
QList<Note> keptCopies(const RemoteNotesDelta &delta, const QStringList &kept)
{
    // The store names the kept notes by id only, so their incoming copies are looked up in the
    // delta, in the delta's order.
    QList<Note> copies;
    for (const Note &note : delta.notes.value_or(QList<Note> {})) {
        if (kept.contains(note.id))
            copies.append(note);
    }
    return copies;
}

// One whole sync: pull by delta or by pages, fill up an incomplete store, push, then record the
// version reached. A failure throws and leaves the later stages undone, so a synced state is shown
// only after all of them.
QCoro::Task<qint64> pass(QString baseURL, QString token)
{
    QElapsedTimer started;
    started.start();
    QCoro::Task<std::pair<qint64, bool>> reading = onGate([] {
        // Both values are read in one gate step, so the version and the flag belong together.
        return std::pair {store().notesCloudVersion(), fullyLoaded()};
    });
    const auto [local, loaded] = co_await std::move(reading);

    std::optional<RemoteNotesDelta> delta;
    // A delta describes changes to a copy that is already complete; from version 0 or a partly
    // loaded store it would leave gaps.
    if (local > 0 && loaded) {
        try {
            QCoro::Task<std::optional<RemoteNotesDelta>> asking = fetchNotesDelta(baseURL, token, local);
            delta = co_await std::move(asking);
        } catch (const std::exception &) {
            // A delta that did not come reads as none: every page is read instead.
            delta.reset();
        }
    }

    // Set as soon as a version to push on is known. While this and the remote copy are both empty,
    // the pages still have to be read.
    std::optional<qint64> pushBase;
    bool viaDelta = false;
    QList<Note> keptLocal;
    std::optional<RemoteNotes> remote;
    // Nothing to take in, and the answered version serves directly as the base of the push.
    if (delta && delta->isUnchanged()) {
        pushBase = delta->version;
        viaDelta = true;
    } else if (delta && !delta->isFull() && local < delta->version) {
        // The step takes a copy because the delta is needed again afterwards, for the
        // notifications and the kept notes.
        auto apply = [d = *delta] {
            // When the delta cannot be applied, the version stays and the store is marked as not
            // loaded. The push base remains empty, so this same pass goes on to read every page.
            std::optional<NotesDatabase::DeltaTombstones> applied
                = store().applyIncrementalDelta(d.folders, d.tags, d.notes, d.reminders);
            if (applied)
                store().setNotesCloudVersion(d.version);
            else
                store().setNotesCloudFullyLoaded(false);
            return applied;
        };
        QCoro::Task<std::optional<NotesDatabase::DeltaTombstones>> applying = onGate(std::move(apply));
        const std::optional<NotesDatabase::DeltaTombstones> applied = co_await std::move(applying);
        if (applied) {
            NotesTelemetry::record(Event::syncPullOk);
            if (applied->total() > 0)
                NotesTelemetry::record(Event::tombstoneApplied, applied->total());
            notifyDeltaChanges(*delta);
            keptLocal = keptCopies(*delta, applied->keptLocalNotes);
            pushBase = delta->version;
            viaDelta = true;
        }
    } else if (delta && delta->isFull()) {
        // A full delta holds every note, so its size is the new total and the store counts as
        // loaded. It then takes the same way in as a set of pages.
        const qint64 total = delta->notes ? delta->notes->size() : 0;
        QCoro::Task<void> marking = onGate([total] {
            store().setNotesCloudNotesTotal(total);
            store().setNotesCloudFullyLoaded(true);
        });
        co_await std::move(marking);
        RemoteNotes whole;
        whole.version = delta->version;
        whole.payload.folders = delta->folders.value_or(QList<NotesSyncPayload::Folder> {});
        whole.payload.tags = delta->tags.value_or(QList<NotesSyncPayload::Tag> {});
        whole.payload.notes = delta->notes.value_or(QList<Note> {});
        whole.payload.reminders = delta->reminders;
        remote = std::move(whole);
    } else if (delta) {
        // Left for a delta that is neither unchanged nor full and is not ahead of the store, such
        // as version 7 against a local 9. It is not applied; the loaded flag is withdrawn and the
        // pages are read.
        QCoro::Task<void> marking = onGate([] { store().setNotesCloudFullyLoaded(false); });
        co_await std::move(marking);
    }

    if (!pushBase && !remote) {
        QCoro::Task<std::optional<RemoteNotes>> paging = fetchAllNotesPages(baseURL, token);
        remote = co_await std::move(paging);
        if (!remote)
            throw NotesSyncError::unexpectedStatus(-1);
    }
    if (remote) {
        // Read before the remote copy is moved away on the next line.
        pushBase = remote->version;
        QCoro::Task<QList<Note>> taking = takeIn(std::move(*remote));
        keptLocal = unite(keptLocal, co_await std::move(taking));
    }

    QCoro::Task<QList<Note>> guarding = ensureFullNotesSnapshotBeforePush(baseURL, token);
    keptLocal = unite(keptLocal, co_await std::move(guarding));
    // The base is set on every path that gets here. After a delta, a clean journal sends nothing;
    // after a whole copy, a push goes out even without changes.
    QCoro::Task<qint64> pushing = pushNotesLocal(baseURL, token, *pushBase, !viaDelta, std::move(keptLocal));
    co_await std::move(pushing);
    // The push may have stored new conflicts, which are written out before the version is recorded
    // as confirmed.
    QCoro::Task<void> keeping = keptOnDisk();
    co_await std::move(keeping);

    QCoro::Task<qint64> settling = onGate([] {
        // The version comes from the store, not from the push's return value, so the status shows
        // what the store holds after this pass.
        const qint64 version = store().notesCloudVersion();
        store().setLastConfirmedSyncVersion(version);
        return version;
    });
    const qint64 version = co_await std::move(settling);
    NotesSyncStatus::shared().setState(NotesSyncStatus::State::synced(version));
    NotesTelemetry::record(Event::syncPushOk);
    // The time covers the whole pass with its pull, not the push alone.
    NotesTelemetry::recordLatency(Event::syncPushOk, started.elapsed());
    co_return version;
}

int pauseBefore(int attempt)
{
    if (retryPause())
        return retryPause()(attempt);
    // The base doubles with each attempt and up to 350 ms are added at random: 500 to 850 ms after
    // the first failure, 1000 to 1350 after the second. The attempt number has to start at 1.
    return (500 << (attempt - 1)) + int(QRandomGenerator::global()->bounded(351));
}

// Runs passes until one succeeds, the changes are refused, the network is gone or the attempts are
// used up. The status is set here for failures, while a successful pass sets its own.
QCoro::Task<int> retryingSync(QString baseURL, QString token)
{
    NotesSyncStatus::shared().setState(NotesSyncStatus::State::syncing());
    std::exception_ptr last;
    std::optional<QString> refusal;
    for (int attempt = 1; attempt <= kMaxPasses; ++attempt) {
        try {
            QCoro::Task<qint64> running = pass(baseURL, token);
            co_await std::move(running);
            // The lane's operations return an int; this one carries no information.
            co_return 0;
        } catch (const NotesSyncError &error) {
            last = std::current_exception();
            // The same changes would be refused again: the user sees why, and a later call (after
            // the next edit) builds a new push.
            if (error.isRefusedPush())
                refusal = error.message();
        } catch (...) {
            last = std::current_exception();
        }
        // The last attempt is not followed by a pause, and offline another one would only fail.
        // The wait stands after the handlers because co_await is not allowed inside a catch block.
        if (refusal || attempt == kMaxPasses || !NetworkMonitor::shared().isOnline())
            break;
        QCoro::Task<void> waiting = QCoro::sleepFor(std::chrono::milliseconds(pauseBefore(attempt)));
        co_await std::move(waiting);
    }
    // A refusal is looked at first, so that its own message is shown even if the network has gone
    // since.
    if (refusal) {
        NotesSyncStatus::shared().setState(NotesSyncStatus::State::failed(*refusal));
    } else if (NetworkMonitor::shared().isOnline()) {
        NotesSyncStatus::shared().setState(
            NotesSyncStatus::State::failed(AppLanguageStore::shared().t(u"notes.syncFailed")));
        NotesTelemetry::record(Event::syncPushFail);
    } else {
        NotesSyncStatus::shared().setState(NotesSyncStatus::State::offline());
    }
    // The loop is left this way only after a caught exception, so there is one to pass on; the
    // caller gets it after the status has been set.
    std::rethrow_exception(last);
}

SyncLane &lane()
{
    // One lane for the notes, shared by the calls that come in through syncNotes().
    static SyncLane notesLane;
    return notesLane;
}

} // namespace

QCoro::Task<std::optional<RemoteNotesDelta>> fetchNotesDelta(QString baseURL, QString token, qint64 sinceVersion)
{
    // An address that does not come out valid gives none, the same as a missing body; pass() then
    // reads the pages. A body that does not decode throws instead.
    const QUrl url = Request::address(baseURL, QStringLiteral("/sync/notes/delta?since_version=%1").arg(sinceVersion));
    if (!url.isValid())
        co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> getting = Request::get(url, token);
    const std::optional<QByteArray> body = co_await std::move(getting);
    if (!body)
        co_return std::nullopt;
    RemoteNotesDelta delta = decodeRows<RemoteNotesDelta>(*body);
    // The rows set aside by the decode are written out before the delta is returned, and so before
    // any caller can move the version.
    QCoro::Task<void> keeping = keptOnDisk();
    co_await std::move(keeping);
    co_return delta;
}

QCoro::Task<RemoteNotesPage> fetchNotesPage(
    QString baseURL, QString token, int offset, int limit, std::optional<QString> cursor)
{
    QUrl url = Request::address(baseURL, QStringLiteral("/sync/notes/page"));
    if (!url.isValid())
        throw NotesSyncError::invalidURL();
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    // The cursor takes precedence, and the offset is sent only without one, so the offset given
    // with a cursor has no effect.
    if (cursor && !cursor->isEmpty())
        query.addQueryItem(QStringLiteral("cursor"), *cursor);
    else
        query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    url.setQuery(query);
    AccountHttp::Request request;
    request.url = url;
    request.bearerToken = token;
    QCoro::Task<AccountHttp::Reply> exchanging = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await std::move(exchanging);
    // A missing HTTP status is turned into -1, the same number the local failures use.
    if (reply.status != 200)
        throw NotesSyncError::unexpectedStatus(reply.status > 0 ? reply.status : -1);
    RemoteNotesPage page = decodeRows<RemoteNotesPage>(reply.body);
    QCoro::Task<void> keeping = keptOnDisk();
    co_await std::move(keeping);
    co_return page;
}

// Reads the first page, follows the cursors and stores the total with the loaded flag. Version,
// folders, tags, reminders and total come from the first page; later pages add only notes. The
// rows themselves are not imported here.
QCoro::Task<std::optional<RemoteNotes>> fetchAllNotesPages(QString baseURL, QString token)
{
    QCoro::Task<RemoteNotesPage> first = fetchNotesPage(baseURL, token, 0, kPageSize, std::nullopt);
    RemoteNotesPage page = co_await std::move(first);
    RemoteNotes remote;
    remote.version = page.version;
    remote.payload.folders = page.folders;
    remote.payload.tags = page.tags;
    remote.payload.reminders = page.reminders;
    // The rows of every page by id, a later page's row in place of an earlier one; ordered once at
    // the end, as mergeNoteRows would order them page by page.
    QList<Note> &gathered = remote.payload.notes;
    // Maps an id to its position in the gathered list. The positions hold because rows are only
    // appended or replaced until the pages are all read.
    QHash<QString, qsizetype> at;
    const auto gather = [&](const QList<Note> &notes) {
        for (const Note &note : notes) {
            const auto found = at.constFind(note.id);
            if (found != at.cend()) {
                gathered[*found] = note;
            } else {
                at.insert(note.id, gathered.size());
                gathered.append(note);
            }
        }
    };
    gather(page.notes);
    const qint64 total = page.notes_total;
    QSet<QString> seen;
    // A page that says more follow but names no new cursor ends the load: asking again would
    // only bring the same page back.
    while (page.has_more && page.next_cursor && !page.next_cursor->isEmpty() && !seen.contains(*page.next_cursor)) {
        // Remembered before the request, so a page that names its own cursor again ends the loop.
        // The set also tells afterwards whether there was more than one page.
        seen.insert(*page.next_cursor);
        QCoro::Task<RemoteNotesPage> next = fetchNotesPage(baseURL, token, 0, kPageSize, page.next_cursor);
        page = co_await std::move(next);
        gather(page.notes);
    }
    // A single page keeps the order in which the service sent it; only notes gathered from several
    // are sorted.
    if (!seen.isEmpty())
        std::stable_sort(
            gathered.begin(), gathered.end(), [](const Note &a, const Note &b) { return a.updated_at > b.updated_at; });
    // Counts different ids against the first page's total: 120 of 120 is complete, 119 is not. An
    // incomplete load keeps the next pass from asking for a delta.
    const bool complete = remote.payload.notes.size() >= total;
    QCoro::Task<void> marking = onGate([total, complete] {
        store().setNotesCloudNotesTotal(total);
        store().setNotesCloudFullyLoaded(complete);
    });
    co_await std::move(marking);
    co_return remote;
}

QCoro::Task<qint64> syncNotesOnce(QString baseURL, QString token)
{
    // Runs a pass directly, without the lane, the retries or the failure status, so the caller
    // must see to it that no other pass is running.
    return pass(std::move(baseURL), std::move(token));
}

// The function gets the number of the failed attempt, from 1, and returns milliseconds. An empty
// one brings the built-in pause back.
void setRetryPause(std::function<int(int attempt)> pause)
{
    retryPause() = std::move(pause);
}

} // namespace Notes

QCoro::Task<void> syncNotes(QString baseURL, QString token)
{
    // The operation owns its copies of address and token, since the lane may start it later.
    SyncLane::Operation operation = [baseURL, token] { return Notes::retryingSync(baseURL, token); };
    QCoro::Task<int> running = Notes::lane().run(std::move(operation));
    co_await std::move(running);
}

QCoro::Task<void> NotesCloudSync::syncNotes(QString baseURL, QString token)
{
    // Leads to the same lane as the free function, so calls through either take their place in one
    // order.
    return SyncService::syncNotes(std::move(baseURL), std::move(token));
}

} // namespace murmela::SyncService
