/*
 * Drives the player model through load, toggle, seek and rate changes. Most tests put FakePlayers
 * in place before the model, so time and failures are in the test's hands; the last one plays a
 * real file through Qt Multimedia and a private PulseAudio server. The WAV files are real in every
 * case, because the model reports its duration from them even when the player is a fake.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "support/PulseAudioServer.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "voice/player/VoicePlayerModel.h"
#include "../FakeVoiceAudioPlayer.h"
#include "../VoiceWav.h"

using namespace murmela;
using murmela::test::FakePlayers;

using murmela::test::writeRecorderWAV;

class TestVoicePlayerModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The server comes first: the sound client reads its address once.
        const QString failure = m_pulse.start();
        QVERIFY2(failure.isEmpty(), qPrintable(u"the PulseAudio server could not start: "_qs + failure));
        // Qt Multimedia picks its backend when it is first used, so this has to be set before a
        // test makes a real player.
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }

    void nothingLoadedIgnoresControls()
    {
        FakePlayers players;
        VoicePlayerModel model;
        model.toggle();
        model.seekBy(5);
        QVERIFY(!model.isPlaying());
        QCOMPARE(model.currentTime(), 0.0);
        model.load(std::nullopt);
        model.load(file(u"missing.wav"_qs));
        // Neither an empty value nor a path without a file gets as far as making a player, and
        // neither counts as an error.
        QCOMPARE(players.made, 0);
        QVERIFY(!model.errorMessage());
        QCOMPARE(model.duration(), 0.0);
    }

    void seeksStayWithinTheFile_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("expected");
        // 2 - 5 is -3 and stops at 0; in the next row 7 + 5 is 12 and stops at the length, 10.
        QTest::newRow("back past the start") << 2.0 << -5.0 << 0.0;
        QTest::newRow("forward past the end") << 7.0 << 5.0 << 10.0;
        QTest::newRow("inside") << 3.0 << 5.0 << 8.0;
    }

    void seeksStayWithinTheFile()
    {
        QFETCH(double, from);
        QFETCH(double, delta);
        QFETCH(double, expected);
        FakePlayers players;
        VoicePlayerModel model;
        model.load(writeRecorderWAV(file(u"ten.wav"_qs), 10));
        QCOMPARE(model.duration(), 10.0);
        model.seekTo(from);
        model.seekBy(delta);
        QCOMPARE(model.currentTime(), expected);
        // Seeking does not start playback.
        QVERIFY(!model.isPlaying());
    }

    void rateOutlastsAPause()
    {
        FakePlayers players;
        VoicePlayerModel model;
        model.load(writeRecorderWAV(file(u"a.wav"_qs), 10));
        model.setRate(1.5);
        model.toggle();
        QVERIFY(model.isPlaying());
        model.toggle();
        QVERIFY(!model.isPlaying());
        model.toggle();
        // Two starts with a pause between them, and both must be given 1.5: resuming passes the
        // chosen rate again.
        QCOMPARE(players.last->startRates, (QList<double> {1.5, 1.5}));
        // A change while playing reaches the player at once.
        model.setRate(2.0);
        QCOMPARE(players.last->rate, 2.0);
    }

    void theTickNoticesTheEnd()
    {
        FakePlayers players;
        VoicePlayerModel model;
        model.load(writeRecorderWAV(file(u"a.wav"_qs), 10));
        model.toggle();
        players.last->reachEnd();
        // The fake stops without a signal, so the model has to notice by polling. This macro runs
        // the event loop, which lets the model's timer fire.
        QTRY_VERIFY(!model.isPlaying());
        QCOMPARE(model.currentTime(), 10.0);
        QVERIFY(model.isLoaded());
    }

    void loadingAnotherFileStopsTheFirst()
    {
        FakePlayers players;
        VoicePlayerModel model;
        model.load(writeRecorderWAV(file(u"a.wav"_qs), 10));
        model.toggle();
        model.seekTo(4);
        // A copy, because `players.last` moves on to the next fake at the second load.
        QPointer<test::FakeVoiceAudioPlayer> first = players.last;
        model.load(writeRecorderWAV(file(u"b.wav"_qs), 3));
        // Checked with no event loop in between, so the old player must be destroyed within load()
        // itself.
        QVERIFY(!first);
        QVERIFY(!model.isPlaying());
        QCOMPARE(model.currentTime(), 0.0);
        QCOMPARE(model.duration(), 3.0);
    }

    void aFailureAfterLoadingShowsItsError()
    {
        FakePlayers players;
        VoicePlayerModel model;
        // Set before load(), as the factory copies it into the player it makes.
        players.refuseNext = true;
        model.load(writeRecorderWAV(file(u"a.wav"_qs), 2));
        QCOMPARE(model.errorMessage(), u"cannot play"_qs);
        QVERIFY(!model.isLoaded());
        players.refuseNext = false;
        model.load(writeRecorderWAV(file(u"b.wav"_qs), 2));
        QVERIFY(!model.errorMessage());
        // A failure after a successful load also unloads the file: the duration returns to 0 and
        // toggle() does nothing.
        players.last->breakDown();
        QCOMPARE(model.errorMessage(), u"unsupported format"_qs);
        QCOMPARE(model.duration(), 0.0);
        model.toggle();
        QVERIFY(!model.isPlaying());
    }

    void aRealWAVPlaysToItsEnd()
    {
        // No FakePlayers here, so the factory is empty again and the model gets a real player.
        VoicePlayerModel model;
        model.load(writeRecorderWAV(file(u"real.wav"_qs), 0.6));
        QVERIFY2(!model.errorMessage(), qPrintable(model.errorMessage().value_or(QString())));
        QCOMPARE(model.duration(), 0.6);
        model.setRate(1.5);
        model.toggle();
        QVERIFY(model.isPlaying());
        // 0.6 s at rate 1.5 takes about 0.4 s; the long limit leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isPlaying(), 15000);
        QVERIFY(!model.errorMessage());
    }

private:
    QString file(const QString &name) const { return QDir(m_home.path()).filePath(name); }

    // Declared before the server, so the home is created first and outlives it.
    test::TempHome m_home;
    test::PulseAudioServer m_pulse;
};

MURMELA_TEST_GUILESS_MAIN(TestVoicePlayerModel)
#include "tst_voiceplayermodel.moc"
