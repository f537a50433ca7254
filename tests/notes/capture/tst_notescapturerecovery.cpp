#include <condition_variable>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/LocalEngine.h"
#include "notes/capture/NotesPendingCaptures.h"
#include "notes/capture/NotesCaptureRecoveryStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/capture/NotesReliabilityBootstrap.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/FakeSpeechBackend.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace std::chrono_literals;
using test::FakeSpeechBackend;
using test::runTask;

namespace {

const QString kWork = QString::fromLatin1(NotesDatabase::kWorkFolderID);
const QString kPersonal = QString::fromLatin1(NotesDatabase::kPersonalFolderID);

// A recorder's WAV with `pcmBytes` of a tone after the header; `bytes` cuts the whole file short.
QString writeWav(const QString &path, qint64 pcmBytes, std::optional<qint64> bytes = std::nullopt)
{
    QByteArray data = AudioRecorder::wavHeader(quint32(pcmBytes));
    for (qint64 i = 0; i < pcmBytes; ++i)
        data.append(char(i % 64));
    if (bytes)
        data.truncate(*bytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    return path;
}

// What the group and the others may do with `path`: nothing for a private file or folder.
QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path)
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// A fresh home with the notes database open, a recording to register and an on-device engine
// over a scripted recogniser.
struct Rig
{
    test::TempHome home;
    std::unique_ptr<NotesDatabase> previous = NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    LocalEngine engine {backend,
        LocalEngine::Limits {
            .load = 10s, .decode = 10s, .staleAfter = 60s, .cooldown = 10ms, .settleAfterCancel = 10ms}};
    QString recording = writeWav(home.filePath(QStringLiteral("take.wav")), 32000);

    ~Rig() { NotesDatabase::replaceShared(std::move(previous)); }

    NotesDatabase &db() { return NotesDatabase::shared(); }
    void ready() { runTask(engine.prepare(LocalEngine::kModelIdentifier)); }
    QStringList notes()
    {
        QStringList rows;
        db().query("SELECT folder_id, body FROM notes WHERE deleted_at IS NULL ORDER BY created_at", {},
            [&rows](const SQLiteRow &row) { rows.append(row.text(0) + u'|' + row.text(1)); });
        return rows;
    }
    QStringList kept() const { return QDir(Paths::failedRecordingsDir()).entryList(QDir::Files); }
};

// Holds the gate on a thread of its own, as an index rebuild's step does, until letGo(); a caller
// that waits on the gate meanwhile never lets it go, and the holder gives up after 20 s instead.
class GateHolder final
{
public:
    GateHolder()
        : m_thread([this] {
            MurmelaSQLiteGate::sync([this] {
                std::unique_lock lock(m_mutex);
                m_held = true;
                m_changed.notify_all();
                m_gaveUp = !m_changed.wait_for(lock, 20s, [this] { return m_letGo; });
            });
        })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    ~GateHolder() { join(); }
    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }
    // Lets the gate go and answers whether it had to give up first.
    bool gaveUp()
    {
        join();
        return m_gaveUp;
    }

private:
    void join()
    {
        letGo();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_letGo = false;
    bool m_gaveUp = false;
    std::thread m_thread;
};

struct DidChange : QObject
{
    DidChange()
    {
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, this,
            [this](const QString &name, const QVariantMap &) {
                count += name == QLatin1String("murmela.notesDidChange");
            });
    }
    int count = 0;
};

} // namespace

class TestNotesCaptureRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registerListAndClear()
    {
        Rig rig;
        NotesCaptureRecoveryStore store(&rig.db());
        QCOMPARE(store.registerCapture(rig.home.filePath(QStringLiteral("none.wav")), kWork), std::nullopt);
        QVERIFY(store.listPending().isEmpty());

        // The same recording twice: two rows with two copies, oldest first.
        const std::optional<QString> first = store.registerCapture(rig.recording, kWork);
        const std::optional<QString> second = store.registerCapture(rig.recording, kPersonal);
        QVERIFY(first && second && *first != *second);
        const QList<NotesCaptureRecoveryStore::PendingWAV> pending = store.listPending();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0).id, *first);
        QCOMPARE(pending.at(0).folderID, kWork);
        QCOMPARE(pending.at(1).folderID, kPersonal);
        const QString folder = NotesCaptureRecoveryStore::recoveryFolder();
        QCOMPARE(folder, rig.home.filePath(QStringLiteral(".murmela/capture-recovery")));
        for (const auto &row : pending) {
            QCOMPARE(row.wavPath, QDir(folder).filePath(row.id + QStringLiteral(".wav")));
            QCOMPARE(QFile(row.wavPath).size(), QFile(rig.recording).size());
            QCOMPARE(modeOf(row.wavPath), QFileDevice::Permissions());
            QVERIFY(qAbs(row.startedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        }
        QCOMPARE(modeOf(folder), QFileDevice::Permissions());

        store.clear(QStringLiteral("unknown"));
        QCOMPARE(store.listPending().size(), 2);
        store.clear(*first);
        QCOMPARE(store.listPending().size(), 1);
        QVERIFY(!QFile::exists(pending.at(0).wavPath));
        QVERIFY(QFile::exists(pending.at(1).wavPath));
        QVERIFY(QFile::exists(rig.recording));
    }

    // A register the database refuses protects nothing, and says so.
    void registerRefusedByTheDatabase()
    {
        Rig rig;
        QVERIFY(rig.db().exec("CREATE TRIGGER refuse BEFORE INSERT ON notes_capture_pending_wav "
                              "BEGIN SELECT RAISE(ABORT, 'no'); END;"));
        NotesCaptureRecoveryStore store(&rig.db());
        const std::optional<QString> id = store.registerCapture(rig.recording, kWork);
        QVERIFY(id);
        QVERIFY(store.listPending().isEmpty());
        QVERIFY(QDir(NotesCaptureRecoveryStore::recoveryFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(test::loggedText().contains(QLatin1String("Capture recovery copy not recorded")));
        // Its clear finds nothing and harms nothing.
        store.clear(*id);
        QVERIFY(store.listPending().isEmpty());
    }

    // The end of a voice note's recording while another thread holds the gate (an index rebuild's
    // step): the register and the clear return at once, the recording removed right after is
    // still copied whole, and its row lands, then goes, once the gate is free, in that order.
    void registerAndClearGoOnWhileTheGateIsHeld_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::newRow("registered") << false;
        QTest::newRow("registered, then cleared") << true;
    }
    void registerAndClearGoOnWhileTheGateIsHeld()
    {
        QFETCH(bool, cleared);
        Rig rig;
        NotesCaptureRecoveryStore store(&rig.db());
        const qint64 size = QFileInfo(rig.recording).size();
        GateHolder holder;
        const std::optional<QString> id = store.registerCapture(rig.recording, kWork);
        QVERIFY(QFile::remove(rig.recording));
        if (cleared && id)
            store.clear(*id);
        QVERIFY(!holder.gaveUp());
        QVERIFY(id);
        const QList<NotesCaptureRecoveryStore::PendingWAV> pending = store.listPending();
        QCOMPARE(pending.size(), cleared ? 0 : 1);
        const QStringList copies = QDir(NotesCaptureRecoveryStore::recoveryFolder()).entryList(QDir::Files);
        QCOMPARE(copies.size(), cleared ? 0 : 1);
        if (!cleared) {
            QCOMPARE(pending.first().id, *id);
            QCOMPARE(QFileInfo(pending.first().wavPath).size(), size);
        }
    }

    // Killed between the end of the recording and the save: the next launch's recovery saves the
    // note in the folder the recording was meant for, and nothing of it is left pending.
    void recoveryAfterACrash()
    {
        Rig rig;
        NotesCaptureRecoveryStore(&rig.db()).registerCapture(rig.recording, kWork);
        QVERIFY(rig.db().exec("INSERT INTO notes_capture_pending_wav VALUES "
                              "('0', '/gone/0.wav', 'x', '2020-01-01T00:00:00Z');"));

        // The next launch.
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("buy milk and bread")));
        rig.ready();
        NotesCaptureRecoveryStore store(&rig.db());
        DidChange changes;
        QCOMPARE(runTask(store.recoverOrphanWAVs(rig.engine)), 1);
        QCOMPARE(rig.notes(), QStringList {kWork + QStringLiteral("|Buy milk and bread.")});
        QVERIFY(store.listPending().isEmpty());
        QVERIFY(QDir(NotesCaptureRecoveryStore::recoveryFolder()).entryList(QDir::Files).isEmpty());
        QCOMPARE(changes.count, 1);
        QVERIFY(test::loggedText().contains(QLatin1String("Recovered voice note from crash (19 chars)")));
        QVERIFY(rig.kept().isEmpty());
    }

    // A start's recovery while an index rebuild's step holds the gate: the main thread goes on
    // turning while the recovery waits, and the recording still becomes its note.
    void recoveryWaitsForAHeldGateOffTheMainThread()
    {
        Rig rig;
        QVERIFY(NotesCaptureRecoveryStore(&rig.db()).registerCapture(rig.recording, kWork));
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("buy milk and bread")));
        rig.ready();
        NotesCaptureRecoveryStore store(&rig.db());

        // Lets the gate go once the main thread has turned with the recovery under way; a main
        // thread blocked on the gate never turns.
        GateHolder holder;
        QObject turn;
        QTimer::singleShot(0, &turn, [&] { holder.letGo(); });
        QCOMPARE(runTask(store.recoverOrphanWAVs(rig.engine)), 1);
        QVERIFY(!holder.gaveUp());
        QCOMPARE(rig.notes(), QStringList {kWork + QStringLiteral("|Buy milk and bread.")});
        QVERIFY(store.listPending().isEmpty());
    }

    // Recordings of 0.1 s or less are dropped without a word; a file without samples stays, as a
    // failure, but holds nothing to keep for the user.
    void shortRecordings_data()
    {
        QTest::addColumn<qint64>("pcmBytes");
        QTest::addColumn<qint64>("fileBytes");
        QTest::addColumn<bool>("transcribed");
        QTest::addColumn<bool>("stays");
        QTest::newRow("3,000 bytes of samples") << qint64(3000) << qint64(3044) << false << false;
        QTest::newRow("3,200 bytes of samples") << qint64(3200) << qint64(3244) << false << false;
        QTest::newRow("3,201 bytes of samples") << qint64(3201) << qint64(3245) << true << false;
        QTest::newRow("20 bytes in all") << qint64(0) << qint64(20) << false << true;
    }

    void shortRecordings()
    {
        QFETCH(qint64, pcmBytes);
        QFETCH(qint64, fileBytes);
        QFETCH(bool, transcribed);
        QFETCH(bool, stays);
        Rig rig;
        const QString wav = writeWav(rig.home.filePath(QStringLiteral("short.wav")), pcmBytes, fileBytes);
        QVERIFY(NotesCaptureRecoveryStore(&rig.db()).registerCapture(wav, kWork));
        NotesCaptureRecoveryStore store(&rig.db());
        rig.ready();
        const qsizetype logBefore = test::loggedText().size();
        QCOMPARE(runTask(store.recoverOrphanWAVs(rig.engine)), transcribed ? 1 : 0);
        QCOMPARE(rig.backend->decodeCount(), transcribed ? 1 : 0);
        QCOMPARE(store.listPending().size(), stays ? 1 : 0);
        const QString log = test::loggedText().mid(logBefore);
        QCOMPARE(log.contains(QLatin1String("Capture recovery transcribe failed: ")
                     + AudioError(AudioError::Kind::tooShort).message()),
            stays);
        if (!transcribed && !stays)
            QVERIFY2(!log.contains(QLatin1String("Capture recovery")), qPrintable(log));
        QVERIFY(rig.kept().isEmpty());
    }

    // Before the model is ready nothing is touched: every row waits for a later run.
    void engineNotReady()
    {
        Rig rig;
        QVERIFY(NotesCaptureRecoveryStore(&rig.db()).registerCapture(rig.recording, kWork));
        NotesCaptureRecoveryStore store(&rig.db());
        QCOMPARE(runTask(store.recoverOrphanWAVs(rig.engine)), 0);
        QVERIFY(store.isWaitingForEngine());
        QCOMPARE(rig.backend->decodeCount(), 0);
        QCOMPARE(store.listPending().size(), 1);
        QVERIFY(QFile::exists(store.listPending().first().wavPath));
        rig.ready();
        QCOMPARE(runTask(store.recoverOrphanWAVs(rig.engine)), 1);
        QVERIFY(!store.isWaitingForEngine());
    }

    // A recording that gives no note stays pending, and a copy waits in the failed recordings,
    // told to the user once; the next success clears it as any other.
    void unrecoverableRecordingIsKept_data()
    {
        QTest::addColumn<FakeSpeechBackend::Step>("decode");
        QTest::addColumn<bool>("refuseNotes");
        QTest::newRow("the engine fails") << FakeSpeechBackend::failure(QStringLiteral("decoder broke")) << false;
        QTest::newRow("no words") << FakeSpeechBackend::text(QStringLiteral(" ")) << false;
        QTest::newRow("the database refuses the note and its outbox entry, the pending file is blocked")
            << FakeSpeechBackend::text(QStringLiteral("buy milk")) << true;
    }

    void unrecoverableRecordingIsKept()
    {
        QFETCH(FakeSpeechBackend::Step, decode);
        QFETCH(bool, refuseNotes);
        Rig rig;
        const std::optional<QString> id = NotesCaptureRecoveryStore(&rig.db()).registerCapture(rig.recording, kWork);
        QVERIFY(id);
        NotesCaptureRecoveryStore store(&rig.db());
        QList<std::pair<int, QString>> told;
        store.onRecordingsKept = [&told](int count, const QString &folder) { told.append({count, folder}); };
        if (refuseNotes) {
            QVERIFY(rig.db().exec("CREATE TRIGGER refuse_notes BEFORE INSERT ON notes "
                                  "BEGIN SELECT RAISE(ABORT, 'no'); END;"));
            QVERIFY(rig.db().exec("CREATE TRIGGER refuse_outbox BEFORE INSERT ON notes_outbox "
                                  "BEGIN SELECT RAISE(ABORT, 'no'); END;"));
            // A folder where the file outside the database would be: nothing can replace it.
            QVERIFY(QDir().mkpath(NotesPendingCaptures::path()));
        }
        rig.ready();
        for (int run = 0; run < 2; ++run) {
            rig.backend->addDecode(decode);
            QCOMPARE(runTask(store.recoverOrphanWAVs(rig.engine)), 0);
        }
        QCOMPARE(rig.backend->decodeCount(), 2);
        QCOMPARE(told, (QList<std::pair<int, QString>> {{1, Paths::failedRecordingsDir()}}));
        QCOMPARE(rig.kept(), QStringList {QStringLiteral("voice-note-") + *id + QStringLiteral(".wav")});
        const QString keptPath = QDir(Paths::failedRecordingsDir()).filePath(rig.kept().first());
        QCOMPARE(QFile(keptPath).size(), QFile(rig.recording).size());
        QCOMPARE(modeOf(keptPath), QFileDevice::Permissions());
        QCOMPARE(store.listPending().size(), 1);
        QVERIFY(rig.notes().isEmpty());
        if (decode.kind == FakeSpeechBackend::Step::Kind::Fail)
            QVERIFY(test::loggedText().contains(QLatin1String("Capture recovery transcribe failed: ")));
    }

    // The start-up order: the notes side's own step (the outbox), then the recovery, which finds
    // its register installed once the database opened.
    void bootstrapInstallsTheRegisterAndRecovers()
    {
        Rig rig;
        struct Notes final : NotesStartup
        {
            QStringList *calls;
            explicit Notes(QStringList *calls)
                : calls(calls)
            {
            }
            bool openNotesDatabase() override
            {
                calls->append(QStringLiteral("open"));
                return true;
            }
            void runReliabilityBootstrap() override { calls->append(QStringLiteral("outbox")); }
        };
        QStringList calls;
        NotesReliabilityBootstrap bootstrap(std::make_shared<Notes>(&calls), [&rig, &calls]() -> LocalEngine & {
            calls.append(QStringLiteral("engine"));
            return rig.engine;
        });
        // Left by the run before.
        QVERIFY(NotesCaptureRecoveryStore(&rig.db()).registerCapture(rig.recording, kWork));
        QVERIFY(!NotesCaptureRecovery::shared());
        QVERIFY(bootstrap.openNotesDatabase());
        QCOMPARE(NotesCaptureRecovery::shared(), bootstrap.recovery());
        // A capture of this run, which completes it itself.
        QVERIFY(NotesCaptureRecovery::shared()->registerCapture(rig.recording, kPersonal));
        rig.ready();
        bootstrap.runReliabilityBootstrap();
        QCOMPARE(calls, (QStringList {QStringLiteral("open"), QStringLiteral("outbox"), QStringLiteral("engine")}));
        QTRY_COMPARE(rig.notes().size(), 1);
        QCOMPARE(rig.notes().first().section(u'|', 0, 0), kWork);
        QCOMPARE(bootstrap.recovery()->listPending().size(), 1);
        QCOMPARE(bootstrap.recovery()->listPending().first().folderID, kPersonal);
        QTRY_VERIFY(
            test::loggedText().contains(QLatin1String("Notes reliability: recovered 1 voice note(s) from crash")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesCaptureRecovery)
#include "tst_notescapturerecovery.moc"
