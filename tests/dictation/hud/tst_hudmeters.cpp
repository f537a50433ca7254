/*
 * Checks what the HUD's meters show before and during a live capture, and that the end of a
 * capture cuts them off. show() starts the preparation meter; attachLevelSource() stops it and
 * starts the live one, which reads a getter on its ticks, smooths the level and passes it to the
 * model and the equalizer. Ending a capture moves its token on, and an attach that belongs to an
 * ended capture is dropped.
 */
#include <cmath>

#include <QTest>
#include <QThread>

#include "dictation/hud/FakeHUD.h"
#include "dictation/hud/HUDLevelMeter.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::HUDFixture;

namespace {

// Tick periods in seconds. The fake clock is asked for a timer by its period, so these must match
// the periods the HUD uses.
constexpr double kLive = 1.0 / 45;
constexpr double kPrep = 1.0 / 30;

class MeterLevelSource final : public QObject
{
public:
    float level = 0;
};

// A live capture over a level the test sets.
struct LiveFixture : HUDFixture
{
    MeterLevelSource source;

    // show() must come first: without a capture under way the attach would be dropped.
    LiveFixture()
    {
        show();
        hud->attachLevelSource(&source, [this] { return source.level; });
    }
};

} // namespace

class TestHUDMeters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh home for each test. The fixture is local to the test, so it is gone before cleanup()
    // drops the home.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void smoothing()
    {
        LiveFixture f;
        f.source.level = 1.0f;
        f.clock->tick(kLive);
        // A rise covers 58% of the gap: 0 to 0.58, then 0.58 + 0.58 * 0.42 = 0.8236. A fall covers
        // 22%, which leaves 0.78 of the level when the input is 0.
        QVERIFY(qFuzzyCompare(f.model().audioLevel.get(), 0.58));
        f.clock->tick(kLive);
        QVERIFY(qFuzzyCompare(f.model().audioLevel.get(), 0.8236));
        QVERIFY(qFuzzyCompare(f.panel->equalizerLevel, 0.8236));
        // Falling is slower than rising.
        f.source.level = 0.0f;
        f.clock->tick(kLive);
        QVERIFY(qFuzzyCompare(f.model().audioLevel.get(), 0.8236 * 0.78));
    }

    void publishThreshold_data()
    {
        QTest::addColumn<double>("smoothed");
        QTest::addColumn<double>("published");
        QTest::addColumn<double>("input");
        QTest::addColumn<bool>("publishes");
        QTest::newRow("loud, a change of 0.012 is not enough") << 0.512 << 0.5 << 0.512 << false;
        QTest::newRow("loud, 0.0121 is") << 0.5121 << 0.5 << 0.5121 << true;
        QTest::newRow("quiet, published below 0.02: every tick") << 0.0 << 0.0 << 0.001 << true;
        QTest::newRow("quiet, published at 0.02: small change") << 0.02 << 0.02 << 0.014 << false;
        // Falling towards 0 smooths 0.05 to 0.05 * 0.78 = 0.039. That is 0.019 away from the
        // published 0.02, more than the threshold of 0.012.
        QTest::newRow("quiet, published at 0.02: past the threshold") << 0.05 << 0.02 << 0.0 << true;
    }

    void publishThreshold()
    {
        QFETCH(double, smoothed);
        QFETCH(double, published);
        QFETCH(double, input);
        HUDLevelMeter meter {smoothed, published};
        QTEST(meter.tick(input).has_value(), "publishes");
    }

    void keepAlive()
    {
        LiveFixture f;
        f.panel->orders.clear();
        f.clock->tick(kLive); // the first tick: regardless
        QCOMPARE(f.panel->orders, QStringList {QStringLiteral("front!")});
        // Makes 89 ticks in all, and the order from the first is still the only one.
        f.clock->tick(kLive, 88);
        QCOMPARE(f.panel->orders.size(), 1);
        f.clock->tick(kLive); // the 90th
        QCOMPARE(f.panel->orders.last(), QStringLiteral("front"));
        f.clock->tick(kLive, 90); // the 180th
        QCOMPARE(f.panel->orders.size(), 3);
    }

    void preparationWave()
    {
        HUDFixture f;
        f.show();
        QCOMPARE(f.clock->running(kPrep), 1);
        f.clock->tick(kPrep);
        QVERIFY(std::abs(f.model().audioLevel.get() - 0.2922) < 0.0001);
        double low = 1;
        double high = 0;
        // 600 ticks are 20 s of the wave. low and high start out swapped, so the first sample sets
        // both.
        for (int i = 0; i < 600; ++i) {
            f.clock->tick(kPrep);
            low = std::min(low, f.model().audioLevel.get());
            high = std::max(high, f.model().audioLevel.get());
        }
        QVERIFY(low >= 0.18 && high <= 0.42);
    }

    void attachStopsThePreparationMeter()
    {
        LiveFixture f;
        QCOMPARE(f.clock->running(kPrep), 0);
        QCOMPARE(f.clock->running(kLive), 1);
        QVERIFY(f.panel->fullPanelHits);
        QCOMPARE(f.panel->level, HUDWindowLevel::ScreenSaver);
    }

    void staleAttachIsDropped_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("hide") << "hide";
        QTest::newRow("transcribing") << "transcribing";
        QTest::newRow("anchor") << "anchor";
    }

    void staleAttachIsDropped()
    {
        QFETCH(QString, ending);
        HUDFixture f;
        MeterLevelSource source;
        f.show();
        const quint64 shown = f.hud->captureVisualToken();
        if (ending == QLatin1String("hide"))
            f.hud->hideCompletely();
        else if (ending == QLatin1String("transcribing"))
            f.hud->showTranscribingAnchor();
        else
            f.hud->returnToAnchor(false, true, false);
        // Each of the three endings moves the token on by exactly one. The attach after it must
        // start no meter and leave the equalizer hidden.
        QCOMPARE(f.hud->captureVisualToken(), shown + 1);
        f.hud->attachLevelSource(&source, [&source] { return source.level; });
        QVERIFY(!f.model().isLiveCapture);
        QCOMPARE(f.clock->running(kLive), 0);
        QCOMPARE(f.clock->running(kPrep), 0);
        QVERIFY(!f.panel->equalizerVisible);
    }

    void attachFromAnotherThreadAfterTheCaptureEnded()
    {
        // The token is taken when attach is called: a capture that ends before the main thread
        // runs the attach drops it.
        HUDFixture f;
        MeterLevelSource source;
        f.show();
        f.hud->attachLevelSource(&source, [&source] { return source.level; });
        QVERIFY(f.model().isLiveCapture);
        f.hud->hideCompletely();
        f.show();
        QThread *worker
            = QThread::create([&] { f.hud->attachLevelSource(&source, [&source] { return source.level; }); });
        worker->start();
        // wait() blocks without running this thread's event loop, so the worker's attach is still
        // queued when detachRecorder() ends the capture.
        worker->wait();
        delete worker;
        f.hud->detachRecorder(); // ends this capture before the posted attach runs
        QCoreApplication::processEvents();
        QVERIFY(!f.model().isLiveCapture);
    }

    void releasedRecorderMakesTicksNoOps()
    {
        LiveFixture f;
        auto *gone = new MeterLevelSource;
        gone->level = 0.9f;
        f.show();
        f.hud->attachLevelSource(gone, [gone] { return gone->level; });
        // The getter now holds a dangling pointer, so a tick must notice that the source is gone
        // before calling it. The timer itself keeps running.
        delete gone;
        const int writes = f.panel->equalizerLevelWrites;
        f.clock->tick(kLive, 5);
        QCOMPARE(f.panel->equalizerLevelWrites, writes);
        QCOMPARE(f.clock->running(kLive), 1);
    }

    void endingTwice()
    {
        HUDFixture f;
        f.show();
        const quint64 token = f.hud->captureVisualToken();
        f.hud->detachRecorder();
        f.hud->detachRecorder();
        // The second call moves the token as well, though no capture is left to end.
        QCOMPARE(f.hud->captureVisualToken(), token + 2);
        QCOMPARE(f.model().audioLevel.get(), 0.0);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestHUDMeters)
#include "tst_hudmeters.moc"
