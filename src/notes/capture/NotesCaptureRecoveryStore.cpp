/*
 * Keeps a copy of each registered voice recording with a database row, so that a later run can
 * turn it into a note if the capture was never cleared. Copies and clears run in order on one
 * writer queue, while the row work takes the database gate. recoverOrphanWAVs lists the rows,
 * leaves out the ids registered in this run, transcribes the rest and saves their text through
 * NotesCaptureIngest. A recording is cleared once its words are saved or queued; one that gives no
 * text is copied to the kept folder if it holds audio. Registered ids are shared between threads
 * under their own mutex.
 */
#include "notes/capture/NotesCaptureRecoveryStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/AtomicFile.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/SerialQueue.h"
#include "dictation/audio/AudioError.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/UUIDv7.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/database/NotesDatabase.h"
#include "polish/bridge/PolishBridge.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// The values are bound by position: id, path, folder, start time.
constexpr const char *kInsert = "INSERT INTO notes_capture_pending_wav (id, wav_path, folder_id, started_at)\n"
                                "VALUES (?, ?, ?, ?);";
// listIn reads these columns by index, so their order must change together with it. Oldest first
// is also the order of recovery.
constexpr const char *kList = "SELECT id, wav_path, folder_id, started_at\n"
                              "FROM notes_capture_pending_wav ORDER BY started_at ASC;";
constexpr const char *kDelete = "DELETE FROM notes_capture_pending_wav WHERE id = ?;";

// Taken off the file size to get the length of the audio. A file of 3244 bytes holds 3200 bytes of
// it and still counts as too short; 3245 bytes go to the engine.
constexpr qint64 kHeaderBytes = 44;
// 0.1 s of 16 kHz mono 16-bit audio: no words in it.
constexpr qint64 kShortestPcmBytes = 3200;
// Copying 1 MiB at a time keeps a long recording from being loaded whole.
constexpr qint64 kCopyChunk = 1 << 20;

// Copies what `in` reads to a new private file at `target`; the reason when it failed (and
// nothing is left at `target`), else empty.
QString copyPrivately(QFile &in, const QString &target)
{
    AtomicFile out(target);
    if (!out.open())
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        // An empty read is a failure only when the file reports an error; otherwise the loop's end
        // test decides.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return in.errorString();
        if (!out.write(chunk))
            return out.errorString();
    }
    return out.commit() ? QString() : out.errorString();
}

QString copyPrivately(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    return copyPrivately(in, target);
}

// A row whose start time cannot be parsed is listed with the current time instead of being
// dropped, since its recording may still be recoverable.
QList<NotesCaptureRecoveryStore::PendingWAV> listIn(NotesDatabase &db)
{
    QList<NotesCaptureRecoveryStore::PendingWAV> rows;
    db.query(kList, {}, [&rows](const SQLiteRow &row) {
        const QString startedAt = row.text(3);
        rows.append({row.text(0), row.text(1), row.text(2),
            NotesDatabase::parseTimestamp(startedAt).value_or(QDateTime::currentDateTimeUtc())});
    });
    return rows;
}

// The copy's file and its row; on the gate, so that no listing sees the row without its file.
void clearIn(NotesDatabase &db, const QString &id)
{
    MurmelaSQLiteGate::sync([&] {
        // The path is known only from the row, so the file has to go before the row does. An id
        // without a row removes no file.
        for (const NotesCaptureRecoveryStore::PendingWAV &row : listIn(db)) {
            if (row.id == id)
                QFile::remove(row.wavPath);
        }
        db.run(kDelete, {id});
    });
}

} // namespace

// Empty folder names select the default folders. The registered ids sit behind a shared pointer
// because queued clears hold on to them.
NotesCaptureRecoveryStore::NotesCaptureRecoveryStore(NotesDatabase *db, QString folder, QString keptFolder)
    : m_writer(std::make_unique<SerialQueue>(QStringLiteral("app.murmela.capture.recovery")))
    , m_registered(std::make_shared<Registered>())
    , m_db(db)
    , m_folder(folder.isEmpty() ? recoveryFolder() : std::move(folder))
    , m_keptFolder(keptFolder.isEmpty() ? Paths::failedRecordingsDir() : std::move(keptFolder))
{
}

NotesCaptureRecoveryStore::~NotesCaptureRecoveryStore() = default;

// A null database given at construction means the shared one, looked up at each use.
NotesDatabase &NotesCaptureRecoveryStore::db() const
{
    return m_db ? *m_db : NotesDatabase::shared();
}

QString NotesCaptureRecoveryStore::recoveryFolder()
{
    return Paths::dataDir() + QStringLiteral("/capture-recovery");
}

// Answers the id before the copy exists, so an id is no proof that the recording is protected: a
// later failure is only logged. No id means that the recording could not be opened and nothing was
// queued.
std::optional<QString> NotesCaptureRecoveryStore::registerCapture(const QString &sourceWav, const QString &folderId)
{
    // Opened here, so that the copy reads the recording even once the capture has removed it.
    const int descriptor = ::open(QFile::encodeName(sourceWav).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        // A recording that does not exist leaves nothing to copy and is not worth an error line.
        if (errno != ENOENT)
            MurmelaLog::error(QStringLiteral("Capture recovery copy failed: the recording could not be opened"));
        return std::nullopt;
    }
    const QString id = UUIDv7::generate(QDateTime::currentDateTimeUtc());
    {
        // The id is entered before the work is queued, so that a recovery running meanwhile cannot
        // take the new row for an orphan.
        std::lock_guard lock(m_registered->mutex);
        m_registered->ids.insert(id);
    }
    // The copy and its row are made off the caller's thread: the recording may be long, and the
    // gate may be taken by an index rebuild's steps. A clear queued later runs after them.
    NotesDatabase *database = &db();
    m_writer->async([database, descriptor, id, folderId, folder = m_folder, startedAt = NotesDatabase::nowText()] {
        QFile in;
        // Once open, the file owns the descriptor and closes it when the task ends; if opening
        // fails it is closed by hand.
        if (!in.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            MurmelaLog::error(QStringLiteral("Capture recovery copy failed: ") + in.errorString());
            return;
        }
        // A failure here shows as the copy's.
        Paths::ensureDir(folder);
        const QString target = QDir(folder).filePath(id + QStringLiteral(".wav"));
        QString failure;
        if (QFileInfo::exists(target) && !QFile::remove(target))
            failure = QStringLiteral("cannot replace ") + target;
        if (failure.isEmpty())
            failure = copyPrivately(in, target);
        if (!failure.isEmpty()) {
            MurmelaLog::error(QStringLiteral("Capture recovery copy failed: ") + failure);
            return;
        }
        // Only a recorded copy protects the capture: without its row nothing would find it.
        const bool recorded = MurmelaSQLiteGate::sync([&] {
            // The insert's own answer is not enough: the row must also show up in a listing,
            // within the same block on the gate.
            if (!database->run(kInsert, {id, target, folderId, startedAt}))
                return false;
            const QList<NotesCaptureRecoveryStore::PendingWAV> rows = listIn(*database);
            return std::any_of(rows.cbegin(), rows.cend(), [&](const auto &row) { return row.id == id; });
        });
        if (!recorded) {
            MurmelaLog::error(QStringLiteral("Capture recovery copy not recorded: the notes database refused it"));
            // Recovery finds recordings through their rows alone, so a copy without one would stay
            // in the folder unused.
            QFile::remove(target);
        }
    });
    return id;
}

void NotesCaptureRecoveryStore::clear(const QString &id)
{
    // Still counted as this run's until its row is gone, so that no recovery takes it meanwhile.
    NotesDatabase *database = &db();
    // The task holds the shared id set itself and does not reach through the store for it.
    m_writer->async([database, id, registered = m_registered] {
        clearIn(*database, id);
        std::lock_guard lock(registered->mutex);
        registered->ids.remove(id);
    });
}

void NotesCaptureRecoveryStore::waitForWrites()
{
    // The writer runs its tasks in order, so this empty one returns after those queued before it.
    m_writer->sync([] {});
}

QList<NotesCaptureRecoveryStore::PendingWAV> NotesCaptureRecoveryStore::listPending()
{
    // Lets queued copies and clears finish first, so that the list reflects each call made before
    // this one.
    waitForWrites();
    return listIn(db());
}

// Clears a row for the recovery without blocking its thread and without going through the writer
// queue. The id is taken by value because the coroutine still needs it after the wait.
QCoro::Task<void> NotesCaptureRecoveryStore::clearInBackground(QString id)
{
    NotesDatabase *database = &db();
    auto clearing = MurmelaSQLiteGate::awaitSync([database, id] { clearIn(*database, id); });
    co_await clearing;
    std::lock_guard lock(m_registered->mutex);
    m_registered->ids.remove(id);
}

// Copies the recording to the folder for kept ones. True means a new copy: false covers both a
// failure and a copy already there, so a recording met again at the next launch is not reported
// twice. The row and its file stay in either case.
bool NotesCaptureRecoveryStore::keep(const PendingWAV &row)
{
    const QString target = QDir(m_keptFolder).filePath(QStringLiteral("voice-note-") + row.id + QStringLiteral(".wav"));
    if (QFileInfo::exists(target))
        return false;
    if (!Paths::ensureDir(m_keptFolder)) {
        MurmelaLog::error(QStringLiteral("Capture recovery: no folder ") + m_keptFolder);
        return false;
    }
    const QString failure = copyPrivately(row.wavPath, target);
    if (!failure.isEmpty()) {
        MurmelaLog::error(
            QStringLiteral("Capture recovery: recording not kept in ") + m_keptFolder + QStringLiteral(": ") + failure);
        return false;
    }
    return true;
}

// Handles the rows one after another and answers how many became notes or outbox entries. It
// answers 0 at once while another recovery runs or the engine is not ready.
QCoro::Task<int> NotesCaptureRecoveryStore::recoverOrphanWAVs(LocalEngine &engine)
{
    if (m_recovering)
        co_return 0;
    // Set anew on each attempt, so it is true only if the latest one found the engine not ready.
    m_waitingForEngine = !engine.state().isReady();
    if (m_waitingForEngine)
        co_return 0;
    // Set before the first wait, because another call can come in while this one is suspended.
    // Both returns below have to reset it.
    m_recovering = true;
    // Off the main thread: at a start the gate may be taken by an index rebuild's steps.
    NotesDatabase *database = &db();
    auto listing = MurmelaSQLiteGate::awaitSync([database] { return listIn(*database); });
    QList<PendingWAV> rows = co_await listing;
    {
        // These captures belong to the current run, which may still be saving them; recovering one
        // as well would make a second note.
        std::lock_guard lock(m_registered->mutex);
        rows.removeIf([this](const PendingWAV &row) { return m_registered->ids.contains(row.id); });
    }
    if (rows.isEmpty()) {
        m_recovering = false;
        co_return 0;
    }
    int recovered = 0;
    int newlyKept = 0;
    for (const PendingWAV &row : rows) {
        const QFileInfo file(row.wavPath);
        // Without its file a row can never give a note, so it is cleared.
        if (!file.exists()) {
            auto clearing = clearInBackground(row.id);
            co_await clearing;
            continue;
        }
        QString failure;
        QString polished;
        // Opened only to see whether it can be read; this temporary file is closed again before
        // the engine gets the path.
        if (!QFile(row.wavPath).open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("cannot read the recording");
        } else if (file.size() <= kHeaderBytes) {
            // No audio at all is a failure: it is logged and the row stays, unlike a recording of
            // 45 to 3244 bytes, which is cleared with its file.
            failure = AudioError(AudioError::Kind::tooShort).message();
        } else if (file.size() - kHeaderBytes <= kShortestPcmBytes) {
            auto clearing = clearInBackground(row.id);
            co_await clearing;
            continue;
        } else {
            try {
                QCoro::Task<LocalTranscription> transcription
                    = engine.transcribeWithSegments(row.wavPath, std::nullopt);
                const LocalTranscription result = co_await std::move(transcription);
                // Transcription and polishing share one handler, so an exception from either
                // becomes the failure text dealt with below.
                polished = PolishBridge::polish(result.text, {}, {}, {}, {});
            } catch (const std::exception &error) {
                failure = describe(error);
            }
        }
        if (!failure.isEmpty()) {
            MurmelaLog::error(QStringLiteral("Capture recovery transcribe failed: ") + failure);
            // A header alone holds nothing the user could listen to.
            if (file.size() > kHeaderBytes && keep(row))
                ++newlyKept;
            continue;
        }
        // Only the trimmed text is checked and saved, so a transcript of nothing but spaces makes
        // no note.
        const QString text = polished.trimmed();
        if (text.isEmpty()) {
            MurmelaLog::info(QStringLiteral("Capture recovery: no words in a recording, kept for the next launch"));
            if (keep(row))
                ++newlyKept;
            continue;
        }
        // The save runs on the gate, away from this thread; text and folder are copied in because
        // it outlasts this statement.
        auto saving = MurmelaSQLiteGate::awaitSync([database, text, folderID = row.folderID] {
            return NotesCaptureIngest(*database).saveVoiceCapture(text, folderID);
        });
        const NotesCaptureSaveResult saved = co_await saving;
        if (saved.kind != NotesCaptureSaveResult::Kind::saved && saved.kind != NotesCaptureSaveResult::Kind::queued) {
            // Neither a note nor an outbox entry holds the words: the recording still does.
            MurmelaLog::error(QStringLiteral("Capture recovery: the note could not be stored, recording kept"));
            if (keep(row))
                ++newlyKept;
            continue;
        }
        // Queued captures count as well, since their words are held in the outbox or the pending
        // file.
        ++recovered;
        // Cleared only after the words are stored, so a run that ends earlier still finds the
        // recording next time.
        auto clearing = clearInBackground(row.id);
        co_await clearing;
        MurmelaLog::info(QStringLiteral("Recovered voice note from crash (%1 chars)").arg(polished.size()));
    }
    m_recovering = false;
    // Saving through NotesCaptureIngest posts nothing itself, so the change is announced here,
    // once for all the rows.
    if (recovered > 0)
        NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange"));
    // Reports only copies made in this run, and only when a handler is set.
    if (newlyKept > 0 && onRecordingsKept)
        onRecordingsKept(newlyKept, m_keptFolder);
    co_return recovered;
}

} // namespace murmela
