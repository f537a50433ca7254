#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>

#include <QDir>
#include <QFile>

#include "dictation/audio/AudioRecorder.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WriteFailureReason.h"
#include "platform/UserNotificationCenter.h"
#include "meetings/recorder/MeetingAudioSource.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/recorder/MeetingRecovery.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "meetings/window/MeetingsNavigation.h"
#include "MeetingsFakes.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using Phase = MeetingRecorderController::Phase;
using murmela::test::ScriptedSource;

namespace {

// The notices handed to the desktop.
struct Shown final : public UserNotificationCenter
{
    QList<UserNotificationRequest> requests;
    void add(const UserNotificationRequest &request) override { requests.append(request); }
};

} // namespace

class TestMeetingRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_home.reset(); // the old home puts the environment back as it goes
        m_home = std::make_unique<test::TempHome>();
        m_now = 0;
        m_log = {};
        m_log.now = &m_now;
        m_recorder = std::make_unique<MeetingRecorderController>(std::make_unique<ScriptedSource>(&m_log));
    }

    void advanceTo(double seconds)
    {
        m_now = qint64(seconds * 1000);
        m_recorder->onTick();
    }

    void idleStopChangesNothing()
    {
        QVERIFY(!test::runTask(m_recorder->stopAndSave()));
        QCOMPARE(m_recorder->phase(), Phase::idle);
        QVERIFY(!m_recorder->lastError());
    }

    // Pauses leave the timeline: markers and the saved length count the samples written, and the
    // input stays open across the pause, so one segment holds the whole recording.
    void pauseAndResumeKeepOneTimeline()
    {
        m_recorder->setTitle(QStringLiteral("  "));
        m_recorder->setCaptureSource(QString());
        m_recorder->start();
        QCOMPARE(m_recorder->phase(), Phase::recording);
        advanceTo(45.03);
        m_recorder->pauseRecording();
        m_now += 600000; // ten minutes paused
        m_recorder->addHighlight(QStringLiteral("  Budget \n"));
        QVERIFY(m_recorder->statusMessage()->contains(QStringLiteral("0:45")));
        m_recorder->resume();
        m_now += 20000;
        m_recorder->onTick();
        QCOMPARE(m_recorder->formattedElapsed(), QStringLiteral("1:05"));
        m_recorder->addHighlight({});

        const std::optional<LocalMeetingSession> saved = test::runTask(m_recorder->stopAndSave());
        QVERIFY(saved);
        QCOMPARE(m_recorder->phase(), Phase::idle);
        QCOMPARE(m_log.starts, 1);
        QCOMPARE(saved->durationMS, 65030);
        QCOMPARE(saved->markers.size(), 2);
        QCOMPARE(saved->markers.at(0).atMS, 45030);
        QCOMPARE(saved->markers.at(0).note, QStringLiteral("Budget"));
        QCOMPARE(saved->markers.at(1).atMS, 65030);
        QCOMPARE(saved->title, AppLanguageStore::shared().t(u"meetings.untitled"));
        QCOMPARE(saved->source, QStringLiteral("mic"));
        QCOMPARE(saved->uploadStatus, QStringLiteral("local"));
        const QString wav = QDir(MeetingAudioStore::directory()).filePath(saved->relpath);
        QCOMPARE(QFileInfo(wav).size(), 44 + 65030 * 32);
        QVERIFY(!QDir(m_log.folders.first()).exists());
        QVERIFY(
            QFile::exists(QDir(MeetingAudioStore::directory()).filePath(saved->id + QStringLiteral(".markers.json"))));
        QCOMPARE(m_recorder->sessions().size(), 1);
        QVERIFY(m_recorder->liveMarkers().isEmpty());
    }

    // Stopped before the first tick: the length is the audio's.
    void stoppedBeforeAnyTick()
    {
        m_recorder->start();
        m_now = 5000;
        const auto saved = test::runTask(m_recorder->stopAndSave());
        QCOMPARE(saved->durationMS, 5000);
    }

    void limits()
    {
        m_recorder->setActiveMaxDurationSeconds(10800);
        m_recorder->start();
        advanceTo(8639.75);
        QVERIFY(!m_recorder->softLimitReached());
        advanceTo(8640);
        QVERIFY(m_recorder->softLimitReached());
        advanceTo(10799.75);
        QCOMPARE(m_recorder->phase(), Phase::recording);
        advanceTo(10800);
        QTRY_COMPARE(m_recorder->phase(), Phase::idle);
        QCOMPARE(m_recorder->sessions().size(), 1);
        // Only a new start resets the warning.
        QVERIFY(m_recorder->softLimitReached());
        m_recorder->start();
        QVERIFY(!m_recorder->softLimitReached());
    }

    void cancelWhilePausedLeavesNothing()
    {
        m_recorder->start();
        advanceTo(10);
        m_recorder->addHighlight({});
        m_recorder->pauseRecording();
        const QString folder = m_log.folders.first();
        QVERIFY(!QDir(folder).isEmpty());
        m_recorder->cancel();
        QCOMPARE(m_recorder->phase(), Phase::idle);
        QVERIFY(!QDir(folder).exists());
        QVERIFY(m_recorder->liveMarkers().isEmpty());
        QVERIFY(MeetingSessionIndex::load().isEmpty());
        QCOMPARE(
            QDir(MeetingAudioStore::directory()).entryList({QStringLiteral("*.json")}, QDir::Files), QStringList());
    }

    // A save that fails keeps the recording; Stop saves again.
    void failedSaveIsKept()
    {
        m_recorder->setTitle(QStringLiteral("Budget review"));
        m_recorder->start();
        advanceTo(30);
        m_recorder->addHighlight(QStringLiteral("numbers"));
        const QString id = QFileInfo(m_log.folders.first()).fileName();
        const QString blocker = QDir(MeetingAudioStore::directory()).filePath(id + QStringLiteral(".wav"));
        QVERIFY(QDir().mkpath(blocker + QStringLiteral("/in-the-way")));

        QVERIFY(!test::runTask(m_recorder->stopAndSave()));
        QVERIFY(m_recorder->lastError());
        QCOMPARE(m_recorder->phase(), Phase::paused);
        QCOMPARE(m_recorder->liveMarkers().size(), 1);
        QCOMPARE(QDir(m_log.folders.first()).entryList({QStringLiteral("*.wav")}, QDir::Files).size(), 1);
        QVERIFY(MeetingSessionIndex::load().isEmpty());

        QVERIFY(QDir(blocker).removeRecursively());
        const auto saved = test::runTask(m_recorder->stopAndSave());
        QVERIFY(saved);
        QCOMPARE(saved->id, id);
        QCOMPARE(saved->title, QStringLiteral("Budget review"));
        QCOMPARE(saved->markers.size(), 1);
        QCOMPARE(saved->durationMS, 30000);
    }

    // The disk is full when the index is written: the meetings listed before stay listed, the
    // window says the recording is not listed yet instead of "Saved on this computer.", and a save
    // once there is room lists it.
    void aFullDiskAtTheIndexKeepsTheListAndSaysSo()
    {
        LocalMeetingSession earlier;
        earlier.id = QStringLiteral("earlier");
        earlier.title = QStringLiteral("Kick-off");
        QVERIFY(MeetingSessionIndex::upsert(earlier));
        QFile index(MeetingSessionIndex::path());
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray before = index.readAll();
        index.close();
        m_recorder->start();
        advanceTo(3);

        qputenv("MURMELA_WRITE_FAILS", "index.json");
        QVERIFY(!test::runTask(m_recorder->stopAndSave()));
        qunsetenv("MURMELA_WRITE_FAILS");
        QCOMPARE(m_recorder->lastError(), AppLanguageStore::shared().t(u"meetings.errIndexWrite"));
        QVERIFY(m_recorder->statusMessage() != AppLanguageStore::shared().t(u"meetings.savedLocal"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        QCOMPARE(index.readAll(), before);
        index.close();

        QVERIFY(test::runTask(m_recorder->stopAndSave()));
        QCOMPARE(MeetingSessionIndex::load().size(), 2);
    }

    // The window closes while the segments are being joined: the recording is listed all the same.
    void closedDuringTheSave()
    {
        m_recorder->setTitle(QStringLiteral("Retro"));
        m_recorder->start();
        advanceTo(12);
        m_recorder->addHighlight({});
        auto saving = m_recorder->stopAndSave();
        QVERIFY(m_recorder->isSaving());
        m_recorder.reset();
        QTRY_COMPARE(MeetingSessionIndex::load().size(), 1);
        const LocalMeetingSession saved = MeetingSessionIndex::load().first();
        QCOMPARE(saved.title, QStringLiteral("Retro"));
        QCOMPARE(saved.durationMS, 12000);
        QCOMPARE(saved.markers.size(), 1);
        QVERIFY(QFile::exists(QDir(MeetingAudioStore::directory()).filePath(saved.relpath)));
        QTRY_VERIFY(!QDir(m_log.folders.first()).exists());
    }

    void startAndResumeFailures()
    {
        m_log.failNextStart = true;
        m_recorder->start();
        QCOMPARE(m_recorder->phase(), Phase::idle);
        QCOMPARE(*m_recorder->lastError(), QStringLiteral("no input"));
        // A failed save closed the segment: Resume opens a new one, and a failure to do so
        // keeps the recording paused with its first segment.
        m_recorder->start();
        advanceTo(3);
        const QString id = QFileInfo(m_log.folders.first()).fileName();
        const QString blocker = QDir(MeetingAudioStore::directory()).filePath(id + QStringLiteral(".wav"));
        QVERIFY(QDir().mkpath(blocker + QStringLiteral("/in-the-way")));
        QVERIFY(!test::runTask(m_recorder->stopAndSave()));
        m_log.failNextStart = true;
        m_recorder->resume();
        QCOMPARE(m_recorder->phase(), Phase::paused);
        QCOMPARE(QDir(m_log.folders.first()).entryList({QStringLiteral("*.wav")}, QDir::Files).size(), 1);
    }

    // The disk fills up two seconds in: the recording ends at once with what its file holds, the
    // saved length is that audio's, and the line says why and how much was kept.
    void aFullDiskEndsTheRecordingWithWhatWasWritten()
    {
        // The desktop is told too, in case the window is behind others.
        const auto desktop = std::make_shared<Shown>();
        MurmelaNotifier::setCenter(desktop);
        m_log.roomMs = 2000;
        m_recorder->start();
        advanceTo(1);
        QCOMPARE(m_recorder->phase(), Phase::recording);
        advanceTo(5);
        QTRY_COMPARE(m_recorder->phase(), Phase::idle);
        const QList<LocalMeetingSession> sessions = MeetingSessionIndex::load();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().durationMS, 2000);
        QCOMPARE(MeetingAudioStore::durationMilliseconds(
                     QDir(MeetingAudioStore::directory()).filePath(sessions.first().relpath)),
            2000);
        const QString error = m_recorder->lastError().value_or(QString());
        QVERIFY2(error.contains(WriteFailureReason::ofErrno(ENOSPC)) && error.contains(QStringLiteral("0:02")),
            qPrintable(error));
        QCOMPARE(*m_recorder->statusMessage(), AppLanguageStore::shared().t(u"meetings.savedLocal"));
        MurmelaNotifier::setCenter(nullptr);
        QCOMPARE(desktop->requests.size(), 1);
        QCOMPARE(desktop->requests.first().body, error);
    }

    // The segment's last write fails at the stop itself, where no tick sees it: the meeting is
    // saved with what its file holds, and the window and the desktop say so, once.
    void aWriteFailingAtTheStopIsTold()
    {
        const auto desktop = std::make_shared<Shown>();
        MurmelaNotifier::setCenter(desktop);
        m_log.failAtStop = true;
        m_recorder->start();
        advanceTo(3);
        QVERIFY(test::runTask(m_recorder->stopAndSave()));
        MurmelaNotifier::setCenter(nullptr);
        QCOMPARE(MeetingSessionIndex::load().size(), 1);
        const QString error = m_recorder->lastError().value_or(QString());
        QVERIFY2(error.contains(WriteFailureReason::ofErrno(ENOSPC)) && error.contains(QStringLiteral("0:03")),
            qPrintable(error));
        QCOMPARE(desktop->requests.size(), 1);
        QCOMPARE(desktop->requests.first().body, error);
    }

    // The microphone goes away two seconds in with none to go on from: the line and the desktop
    // say once that nothing is recorded until one is back; when its own comes back, they say so
    // and a marker keeps where.
    void aMeetingSaysWhatItGoesOnFrom()
    {
        const auto desktop = std::make_shared<Shown>();
        MurmelaNotifier::setCenter(desktop);
        const auto restore = qScopeGuard([] { MurmelaNotifier::setCenter(nullptr); });
        const AppLanguageStore &language = AppLanguageStore::shared();
        m_recorder->start();
        advanceTo(1);
        m_now = 2000;
        m_log.awaitsInput = true;
        advanceTo(2);
        const QString awaited
            = AppLanguageStore::fillPlaceholders(language.t(u"meetings.inputAwaited"), {QStringLiteral("0:02")});
        QCOMPARE(*m_recorder->statusMessage(), awaited);
        advanceTo(2.5);
        QCOMPARE(desktop->requests.size(), 1);
        QCOMPARE(desktop->requests.first().body, awaited);
        m_log.awaitsInput = false;
        m_log.inputChangesMs = {3000};
        m_log.inputReturnsMs = {3000};
        advanceTo(4);
        const QString back
            = AppLanguageStore::fillPlaceholders(language.t(u"meetings.inputBack"), {QStringLiteral("0:03")});
        QCOMPARE(*m_recorder->statusMessage(), back);
        QCOMPARE(desktop->requests.size(), 2);
        QCOMPARE(desktop->requests.last().body, back);
        QCOMPARE(m_recorder->liveMarkers().size(), 1);
        QCOMPARE(m_recorder->phase(), Phase::recording);
        QVERIFY(test::runTask(m_recorder->stopAndSave()));
    }

    // The input goes away two seconds in. When none follows it the recording ends there as saved,
    // and the line (and the desktop) says where; when the desktop's new default follows, the
    // recording goes on and a marker keeps where the input changed.
    void aLostInputEndsOrGoesOnWithItsNotice_data()
    {
        QTest::addColumn<bool>("followed");
        QTest::addColumn<bool>("paused"); // the input goes while the recording is paused
        QTest::newRow("no input follows") << false << false;
        QTest::newRow("no input follows a pause") << false << true;
        QTest::newRow("the new default follows") << true << false;
    }
    void aLostInputEndsOrGoesOnWithItsNotice()
    {
        QFETCH(bool, followed);
        QFETCH(bool, paused);
        const auto desktop = std::make_shared<Shown>();
        MurmelaNotifier::setCenter(desktop);
        if (followed)
            m_log.inputChangesMs = {2000};
        else
            m_log.inputLostAtMs = 2000;
        m_recorder->start();
        advanceTo(1);
        if (paused) {
            m_now = 2000;
            m_recorder->pauseRecording();
        }
        advanceTo(5);
        const AppLanguageStore &language = AppLanguageStore::shared();
        if (followed) {
            QCOMPARE(m_recorder->phase(), Phase::recording);
            const QString line = *m_recorder->statusMessage();
            QCOMPARE(line,
                AppLanguageStore::fillPlaceholders(language.t(u"meetings.inputChanged"), {QStringLiteral("0:02")}));
            QCOMPARE(m_recorder->liveMarkers().size(), 1);
            // Noted once, however many ticks follow.
            advanceTo(6);
            QCOMPARE(m_recorder->liveMarkers().size(), 1);
            QVERIFY(test::runTask(m_recorder->stopAndSave()));
        } else {
            QTRY_COMPARE(m_recorder->phase(), Phase::idle);
            QCOMPARE(*m_recorder->lastError(),
                QStringLiteral("The microphone went away at 0:02; what came before is kept."));
            QCOMPARE(*m_recorder->statusMessage(), language.t(u"meetings.savedLocal"));
        }
        MurmelaNotifier::setCenter(nullptr);
        QCOMPARE(desktop->requests.size(), 1);
        const QList<LocalMeetingSession> sessions = MeetingSessionIndex::load();
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().durationMS, followed ? 6000 : 2000);
        if (followed) {
            QCOMPARE(sessions.first().markers.size(), 1);
            QCOMPARE(sessions.first().markers.first().atMS, 2000);
            QCOMPARE(sessions.first().markers.first().note, language.t(u"meetings.inputChangedMarker"));
        } else {
            QCOMPARE(desktop->requests.first().body, *m_recorder->lastError());
        }
    }

    // The title typed for one meeting is that meeting's: the next one, after a save or a discard,
    // starts with none.
    void theTitleIsNotCarriedToTheNextMeeting()
    {
        for (const bool save : {true, false}) {
            m_recorder->setTitle(QStringLiteral("Budget review"));
            m_recorder->start();
            advanceTo(double(m_now) / 1000 + 2);
            if (save)
                QVERIFY(test::runTask(m_recorder->stopAndSave()));
            else
                m_recorder->cancel();
            QCOMPARE(m_recorder->title(), QString());
        }
        QCOMPARE(MeetingSessionIndex::load().first().title, QStringLiteral("Budget review"));
    }

    // Killed mid-recording (a child process ends itself at the step): the title and markers are on
    // the disk, the next start joins the segment whose header still says 0 bytes, lists it as
    // recovered with the audio's length, and clears the folder; a second start adds nothing.
    void aRecordingCutByAKillIsRecovered_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("while recording") << false;
        QTest::newRow("while paused") << true;
    }
    void aRecordingCutByAKillIsRecovered()
    {
        QFETCH(bool, paused);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            m_recorder->setTitle(QStringLiteral("Budget review"));
            m_recorder->start();
            advanceTo(5);
            m_recorder->addHighlight(QStringLiteral("numbers"));
            if (paused) {
                m_recorder->pauseRecording();
                m_now += 3000;
            }
            ::raise(SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QVERIFY(MeetingSessionIndex::load().isEmpty());
        const QDir segments(QDir(MeetingAudioStore::directory()).filePath(QStringLiteral("segments")));
        QCOMPARE(segments.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

        const QList<LocalMeetingSession> recovered = test::runTask(MeetingRecovery::recoverInterrupted());
        QCOMPARE(recovered.size(), 1);
        const LocalMeetingSession session = recovered.first();
        QCOMPARE(session.title, QStringLiteral("Budget review"));
        QCOMPARE(session.recovered, std::optional(true));
        QCOMPARE(session.durationMS, 5000);
        QCOMPARE(session.markers.size(), 1);
        QCOMPARE(session.markers.first().atMS, 5000);
        QCOMPARE(session.markers.first().note, QStringLiteral("numbers"));
        QCOMPARE(MeetingSessionIndex::load(), recovered);
        const QString wav = QDir(MeetingAudioStore::directory()).filePath(session.relpath);
        QCOMPARE(MeetingAudioStore::durationMilliseconds(wav), 5000);
        QFile file(wav);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(44), AudioRecorder::wavHeader(5000 * 32));
        QCOMPARE(segments.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(test::runTask(MeetingRecovery::recoverInterrupted()).isEmpty());
        QCOMPARE(MeetingSessionIndex::load().size(), 1);
    }

    // Leaving the section is refused while a recording runs or is paused, and allowed once it ended.
    void navigationGuard()
    {
        MeetingsNavigationGuard guard;
        guard.setRecorder(m_recorder.get());
        QVERIFY(guard.prepareForNavigation().isProceed());
        m_recorder->start();
        const auto blocked = NavigationPrepareResult::blocked(NavigationBlockReason::RecordingInProgress);
        QCOMPARE(guard.prepareForNavigation(), blocked);
        QVERIFY(guard.dirtyState().showsBadge());
        m_recorder->pauseRecording();
        QCOMPARE(guard.prepareForNavigation(), blocked);
        m_recorder->cancel();
        QVERIFY(guard.prepareForNavigation().isProceed());
        QVERIFY(guard.dirtyState().isClean());
    }

    void formatting_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes") << 425.9 << "7:05";
        QTest::newRow("hours") << 3729.0 << "1:02:09";
        QTest::newRow("zero") << 0.0 << "0:00";
    }
    void formatting()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(MeetingRecorderController::formatElapsed(seconds), text);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    qint64 m_now = 0;
    ScriptedSource::Log m_log;
    std::unique_ptr<MeetingRecorderController> m_recorder;
};

MURMELA_TEST_GUILESS_MAIN(TestMeetingRecorder)
#include "tst_meetingrecorder.moc"
