#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "dictation/session/NotesCaptureRecovery.h"

namespace murmela {

class LocalEngine;
class SerialQueue;
class NotesDatabase;

// The voice notes at risk between the end of their recording and the save of their text: each
// recording is copied aside (a private folder, private files) and recorded in the notes
// database until its capture completes. Whatever is still recorded at the next launch was left by
// a crash and is transcribed on the device, polished and saved as a voice note in the folder it
// was meant for. A recording that cannot be turned into a note is never dropped: its row stays for
// the next launch and a copy goes to the failed-recordings folder, where the user is told to find
// it. Main thread.
class NotesCaptureRecoveryStore final : public NotesCaptureRecovery
{
public:
    struct PendingWAV
    {
        QString id;
        QString wavPath;
        QString folderID;
        QDateTime startedAt;

        bool operator==(const PendingWAV &) const = default;
    };

    // Over `db`, or the process-wide notes database at each use when null. `folder` holds the
    // copies (default recoveryFolder()); `keptFolder` the recordings that could not be recovered
    // (default Paths::failedRecordingsDir()).
    explicit NotesCaptureRecoveryStore(NotesDatabase *db = nullptr, QString folder = {}, QString keptFolder = {});
    // Waits for the registers and clears on their way.
    ~NotesCaptureRecoveryStore() override;

    // ~/.murmela/capture-recovery
    static QString recoveryFolder();

    // Returns at once: the copy and its row are made by a thread of the store's own, in order
    // with the clears that follow (a failure there is logged, and nothing is recorded). None when
    // the recording cannot be opened.
    std::optional<QString> registerCapture(const QString &sourceWav, const QString &folderId) override;
    void clear(const QString &id) override;
    /// Every pending recording, oldest first, once the registers and clears asked for have run.
    QList<PendingWAV> listPending();
    /// Waits for the registers and clears asked for so far; the end of the store waits so too.
    void waitForWrites();

    /// Recovers every pending recording it can with `engine` and answers how many became notes
    /// (or outbox entries). Recordings registered here are captures of this run, which complete
    /// (and clear) them: they are left alone. The database is read and written off the caller's
    /// thread. Does nothing while the engine's model is not ready;
    /// one run at a time (a second call while one runs answers 0).
    QCoro::Task<int> recoverOrphanWAVs(LocalEngine &engine);
    /// The last run found the engine's model not ready and left every row for later.
    bool isWaitingForEngine() const { return m_waitingForEngine; }

    /// Called after a run that put recordings into the kept folder for the first time: how many,
    /// and the folder. A recording is told about once, however often it fails again.
    std::function<void(int count, const QString &folder)> onRecordingsKept;

private:
    NotesDatabase &db() const;
    QCoro::Task<void> clearInBackground(QString id);
    // The copy in the kept folder; true when it is new there.
    bool keep(const PendingWAV &row);

    // This run's captures, which no recovery takes; shared with the writer.
    struct Registered
    {
        std::mutex mutex;
        QSet<QString> ids;
    };

    // Declared first, so that it goes last: what is queued runs while the rest is still there.
    std::unique_ptr<SerialQueue> m_writer;
    std::shared_ptr<Registered> m_registered;
    NotesDatabase *m_db;
    QString m_folder;
    QString m_keptFolder;
    bool m_recovering = false;
    bool m_waitingForEngine = false;
};

} // namespace murmela
