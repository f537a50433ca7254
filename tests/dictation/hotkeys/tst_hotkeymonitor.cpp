/*
 * Drives a HotkeyMonitor with scripted key events and checks the press and release edges it
 * reports, its debouncing, and its recovery when key capture is lost or a key-up never arrives.
 * Rig ties the monitor to a fake event source, a private health store and a hand-moved clock.
 * Events are handled inside send(), so edges that are due at once can be checked right after it.
 * Delayed releases, the watchdog and the held-key reconciler need the event loop, which the QTRY
 * macros run while they wait.
 */
#include <QSignalSpy>
#include <QTest>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "support/FakeKeyEventSource.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace std::chrono_literals;
using E = KeyEvent::Type;

namespace {

constexpr quint64 kControl = HotkeyModifier::Control;
constexpr quint64 kOption = HotkeyModifier::Option;
constexpr quint64 kShift = HotkeyModifier::Shift;
constexpr quint64 kFn = HotkeyModifier::Function;

const HotkeyBinding kFnBinding = HotkeyBinding::fromLegacy(HotkeyMode::Fn);
const HotkeyBinding kRightOption = HotkeyBinding::fromLegacy(HotkeyMode::RightOption);
// Key code 45 shows as N, so the log names this binding Ctrl+Alt+N.
const HotkeyBinding kCtrlOptN {HotkeyHoldKind::Chord, 45, kControl | kOption, HotkeyTrigger::Hold};

// A monitor on a scripted keyboard with a clock the test moves by hand.
struct Rig
{
    // With reportsHealth false the monitor still recovers and emits diagnostics but leaves the
    // health store untouched, as the notes hotkey row of the lost-capture test shows.
    explicit Rig(bool reportsHealth = true)
        : monitor(&source, reportsHealth)
        , pressed(&monitor, &HotkeyMonitor::pressed)
        , released(&monitor, &HotkeyMonitor::released)
        , diagnostics(&monitor, &HotkeyMonitor::diagnosticLogged)
    {
        // The swap comes before any start(), so what the monitor reports lands in this rig's store
        // and not in one that other tests would see.
        HotkeyHealthStore::replaceShared(&store);
        monitor.setClock([this] { return now; });
    }
    // The destructor body runs before the members are destroyed, so the swap is undone while store
    // and monitor still exist.
    ~Rig() { HotkeyHealthStore::replaceShared(nullptr); }

    void advance(qint64 ms) { now += ms; }
    QStringList diagnosticEvents() const
    {
        // The first signal argument is the event name; the second is an optional detail, which
        // this list drops.
        QStringList events;
        for (const QList<QVariant> &arguments : diagnostics)
            events.append(arguments.first().toString());
        return events;
    }

    // Milliseconds. The monitor reads this through the clock set in the constructor, so time
    // stands still between advance() calls, while real timers go on firing in the event loop.
    qint64 now = 1000;
    // Member order matters: source and store are built before the monitor that uses them and
    // destroyed after it, and the spies, declared last, go first.
    test::FakeKeyEventSource source;
    HotkeyHealthStore store;
    HotkeyMonitor monitor;
    QSignalSpy pressed;
    QSignalSpy released;
    QSignalSpy diagnostics;
};

} // namespace

class TestHotkeyMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row as well as each plain test, so every
    // run gets a new TempHome; the optional lets it be rebuilt each time.
    void init() { m_home.emplace(); }
    void cleanup() { m_home.reset(); }

    // A script of (event, flags) steps against a binding and the edges it must give.
    void edges_data()
    {
        QTest::addColumn<HotkeyBinding>("binding");
        QTest::addColumn<QList<KeyEvent>>("script");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("releases");
        // The first event carries Control as well as Fn: an extra modifier must not stop the
        // press. The second, with no flags, is the release.
        QTest::newRow("fn pressed and let go")
            << kFnBinding << QList<KeyEvent> {{E::FlagsChanged, 63, kFn | kControl}, {E::FlagsChanged, 63, 0}} << 1
            << 1;
        // The script ends with Fn still in the flags, so there is one press and no release, even
        // though a letter and Shift came in between.
        QTest::newRow("fn: typing while held keeps it")
            << kFnBinding
            << QList<KeyEvent> {{E::FlagsChanged, 63, kFn}, {E::KeyDown, 0, kFn}, {E::KeyUp, 0, kFn},
                   {E::FlagsChanged, 56, kFn | kShift}}
            << 1 << 0;
        QTest::newRow("fn: other modifiers leave it alone")
            << kFnBinding << QList<KeyEvent> {{E::FlagsChanged, 59, kControl}, {E::FlagsChanged, 59, 0}} << 0 << 0;
        // Key code 58 stands here where the next row has 61, yet the hold begins and ends: the
        // Option flag decides it, not which of the two keys sent the event.
        QTest::newRow("right option: left option also holds")
            << kRightOption << QList<KeyEvent> {{E::FlagsChanged, 58, kOption}, {E::FlagsChanged, 58, 0}} << 1 << 1;
        QTest::newRow("right option: extra shift keeps it held")
            << kRightOption
            << QList<KeyEvent> {{E::FlagsChanged, 61, kOption}, {E::FlagsChanged, 56, kOption | kShift},
                   {E::KeyDown, 0, kOption | kShift}}
            << 1 << 0;
        QTest::newRow("chord: key down then up")
            << kCtrlOptN
            << QList<KeyEvent> {{E::FlagsChanged, 59, kControl}, {E::FlagsChanged, 58, kControl | kOption},
                   {E::KeyDown, 45, kControl | kOption}, {E::KeyUp, 45, kControl | kOption}}
            << 1 << 1;
        // No key-up for 45 is sent. The flags fall from Control and Option to Option alone, and
        // losing one required modifier is enough to end the hold.
        QTest::newRow("chord: letting control go first ends it")
            << kCtrlOptN << QList<KeyEvent> {{E::KeyDown, 45, kControl | kOption}, {E::FlagsChanged, 59, kOption}} << 1
            << 1;
        // The last field marks a repeat. Three key-downs arrive, but only the first, unmarked one
        // counts as a press.
        QTest::newRow("chord: auto-repeat gives no second press")
            << kCtrlOptN
            << QList<KeyEvent> {{E::KeyDown, 45, kControl | kOption}, {E::KeyDown, 45, kControl | kOption, true},
                   {E::KeyDown, 45, kControl | kOption, true}}
            << 1 << 0;
        // Control alone does not satisfy a chord that needs Control and Option, so neither the
        // key-down nor the key-up gives an edge.
        QTest::newRow("chord: key without its modifiers")
            << kCtrlOptN << QList<KeyEvent> {{E::KeyDown, 45, kControl}, {E::KeyUp, 45, kControl}} << 0 << 0;
    }
    void edges()
    {
        QFETCH(HotkeyBinding, binding);
        QFETCH(QList<KeyEvent>, script);
        QFETCH(int, presses);
        QFETCH(int, releases);
        Rig rig;
        rig.monitor.start(binding);
        for (const KeyEvent &event : std::as_const(script)) {
            rig.source.send(event.type, event.keyCode, event.flags, event.isRepeat);
            // Each step comes well after the debounces of the one before.
            rig.advance(200);
        }
        // A release may come from a timer, hence the wait. Where none is expected, this passes at
        // once.
        QTRY_COMPARE(rig.released.count(), releases);
        QCOMPARE(rig.pressed.count(), presses);
        // Rows with one press and no release must end held; rows with equal counts must not.
        QCOMPARE(rig.monitor.isHeld(), presses > releases);
    }

    // The clock reads 1000 at the press, 1010 at the release and 1020 at the second press, so all
    // three fall within 50 ms. The early release is held back instead of reported, and the second
    // press cancels it.
    void pressReleasePressWithinDebounceGivesOnePress()
    {
        Rig rig;
        rig.monitor.start(kFnBinding);
        rig.source.send(E::FlagsChanged, 63, kFn);
        rig.advance(10);
        rig.source.send(E::FlagsChanged, 63, 0);
        rig.advance(10);
        // Within 0.05 s of the first press: ignored, and the release between is dropped.
        rig.source.send(E::FlagsChanged, 63, kFn);
        QCOMPARE(rig.pressed.count(), 1);
        // The hotkey stays held until the next release.
        QVERIFY(!rig.monitor.isReleasePending());
        QVERIFY(rig.monitor.isHeld());
        // At 1220 the release is well past the press debounce, so this one ends the hold.
        rig.advance(200);
        rig.source.send(E::FlagsChanged, 63, 0);
        QTRY_COMPARE(rig.released.count(), 1);
    }

    // A release after a hold is reported at once; the key's chatter within the release debounce
    // gives no edges, and a key that stays down after it is a new press.
    void releaseIsReportedAtOnceAndItsBounceIgnored_data()
    {
        QTest::addColumn<QList<bool>>("bounce"); // fn down (true) or up, right after the release
        QTest::addColumn<int>("pressesAfter");
        QTest::addColumn<bool>("heldAfter");
        // The three rows whose last state is up end with the single press. Only the row that ends
        // down expects a second press once the key has settled.
        QTest::newRow("clean release") << QList<bool> {} << 1 << false;
        QTest::newRow("chatter ends up") << QList<bool> {true, false} << 1 << false;
        QTest::newRow("chatter three times") << QList<bool> {true, false, true, false} << 1 << false;
        QTest::newRow("down again after the bounce") << QList<bool> {true} << 2 << true;
    }
    void releaseIsReportedAtOnceAndItsBounceIgnored()
    {
        QFETCH(QList<bool>, bounce);
        QFETCH(int, pressesAfter);
        QFETCH(bool, heldAfter);
        Rig rig;
        rig.monitor.start(kFnBinding);
        rig.source.send(E::FlagsChanged, 63, kFn);
        // Half a second after the press the hold is long past its debounce, so the release has no
        // reason to wait.
        rig.advance(500);
        rig.source.send(E::FlagsChanged, 63, 0);
        // No waiting: the release is out before the next event is read.
        QCOMPARE(rig.released.count(), 1);
        QVERIFY(!rig.monitor.isHeld());
        QVERIFY(rig.monitor.isReleaseSettling());
        for (const bool down : std::as_const(bounce)) {
            // Steps of 2 ms keep even the longest row, four changes in 8 ms, inside the release
            // debounce.
            rig.advance(2);
            rig.source.send(E::FlagsChanged, 63, down ? kFn : 0);
        }
        // Even in the row that ends down the second press is not out yet: it is reported only when
        // settling ends, which needs the event loop.
        QCOMPARE(rig.pressed.count(), 1);
        QCOMPARE(rig.released.count(), 1);
        // The hand-moved clock stays where it is, so settling must end by a real timer that fires
        // while this line waits.
        QTRY_VERIFY(!rig.monitor.isReleaseSettling());
        QCOMPARE(rig.pressed.count(), pressesAfter);
        QCOMPARE(rig.released.count(), 1);
        QCOMPARE(rig.monitor.isHeld(), heldAfter);
    }

    void typingWhileHeldDoesNotDelayTheRelease()
    {
        Rig rig;
        rig.monitor.start(kRightOption);
        rig.source.send(E::FlagsChanged, 61, kOption);
        rig.advance(500);
        rig.source.send(E::KeyDown, 0, kOption);
        // Only 5 ms pass between the typed key and the release, yet the release must be out at
        // once: the debounce is measured from the hotkey's own edges, not from other keys.
        rig.advance(5);
        rig.source.send(E::FlagsChanged, 61, 0);
        QCOMPARE(rig.released.count(), 1);
        QVERIFY(!rig.monitor.isReleasePending());
    }

    void stopWhileHeldReleasesOnce()
    {
        Rig rig;
        rig.monitor.start(kFnBinding);
        rig.source.send(E::FlagsChanged, 63, kFn);
        // Drops the diagnostics that start() logged, so the check below sees only what stop()
        // adds, which must be nothing.
        rig.diagnostics.clear();
        rig.monitor.stop();
        QCOMPARE(rig.released.count(), 1);
        QVERIFY(rig.diagnosticEvents().isEmpty());
        // A second stop() must neither repeat the release nor close the source again.
        rig.monitor.stop();
        QCOMPARE(rig.released.count(), 1);
        QCOMPARE(rig.source.closes(), 1);
        // Events after stop change nothing.
        rig.source.send(E::FlagsChanged, 63, kFn);
        QCOMPARE(rig.pressed.count(), 1);
    }

    void reconcilerForcesAMissedChordRelease()
    {
        Rig rig;
        // The third interval drives the watchdog and the fourth the reconciler. Here the watchdog
        // is put off to 30 s so that it stays out of the way, and the keyboard is polled every 5
        // ms.
        rig.monitor.setTiming({50ms, 20ms, 30000ms, 5ms});
        rig.monitor.start(kCtrlOptN);
        // Set before the key-down, so that the first poll after the press already finds the chord
        // held; otherwise the reconciler would force a release straight away.
        rig.source.setHeld({kControl | kOption, {45}});
        rig.source.send(E::KeyDown, 45, kControl | kOption);
        QCOMPARE(rig.pressed.count(), 1);
        // Still physically down: no release however many ticks pass.
        QTRY_VERIFY(rig.source.heldQueries() >= 5);
        QCOMPARE(rig.released.count(), 0);
        // The key-up was never reported, but the keyboard no longer holds the key.
        rig.source.setHeld({kControl | kOption, {}});
        QTRY_COMPARE(rig.released.count(), 1);
        QVERIFY(
            test::loggedText().contains(QStringLiteral("Hotkey physical-state watchdog forced release: Ctrl+Alt+N")));
    }

    // Polling the keyboard wakes the process: the reconciler runs only while the chord is held.
    void reconcilerRunsOnlyWhileTheChordIsHeld()
    {
        Rig rig;
        rig.monitor.setTiming({50ms, 20ms, 30000ms, 5ms});
        rig.monitor.start(kCtrlOptN);
        QVERIFY(!rig.monitor.isReconcilingHeldState());
        rig.source.setHeld({kControl | kOption, {45}});
        rig.source.send(E::KeyDown, 45, kControl | kOption);
        QCOMPARE(rig.pressed.count(), 1);
        QVERIFY(rig.monitor.isReconcilingHeldState());
        rig.source.setHeld({kControl | kOption, {}});
        rig.source.send(E::KeyUp, 45, kControl | kOption);
        // The clock has not moved since the press, so the key-up falls inside the debounce and its
        // release has to be waited for.
        QTRY_COMPARE(rig.released.count(), 1);
        QVERIFY(!rig.monitor.isReconcilingHeldState());
    }

    void capturedChordIsConsumedAndDeclared()
    {
        Rig rig;
        rig.monitor.start(kCtrlOptN);
        QCOMPARE(rig.source.consumed(), (QList<ConsumedChord> {{45, kControl | kOption}}));
        QCOMPARE(rig.source.declared().size(), 1);
        QCOMPARE(rig.source.declared().first().id, QStringLiteral("dictation_hotkey"));
        // Starting again without stop() replaces the binding. The Fn binding is a modifier hold,
        // not a chord, so no chord may be left consumed.
        rig.monitor.start(kFnBinding);
        QVERIFY(rig.source.consumed().isEmpty());
        rig.monitor.stop();
        QVERIFY(rig.source.declared().isEmpty());
    }

    void lostCaptureIsReopenedAndCounted_data()
    {
        QTest::addColumn<bool>("reportsHealth");
        QTest::newRow("dictation hotkey") << true;
        QTest::newRow("notes hotkey") << false;
    }
    void lostCaptureIsReopenedAndCounted()
    {
        QFETCH(bool, reportsHealth);
        Rig rig(reportsHealth);
        rig.monitor.start(kFnBinding);
        // start() has already opened the source, so recovery is counted from here.
        const int opens = rig.source.opens();
        rig.source.loseCapture(QStringLiteral("display connection lost"));
        QCOMPARE(rig.source.opens(), opens + 1);
        QVERIFY(rig.source.isListening());
        QCOMPARE(rig.monitor.tapDisabledRecoveryCount(), 1);
        // The monitor counts the recovery in both rows, but only the one that reports health
        // passes it on to the store.
        QCOMPARE(rig.store.tapRecoveryCount(), reportsHealth ? 1 : 0);
        QCOMPARE(rig.diagnosticEvents().last(), QStringLiteral("event_tap_reenabled"));
        QCOMPARE(rig.store.lastDiagnosticEvent().has_value(), reportsHealth);
        QCOMPARE(rig.store.eventTapActive(), reportsHealth);
        rig.monitor.stop();
    }

    void watchdogReenablesASilentlyLostSource()
    {
        Rig rig;
        // The intervals swap roles: the watchdog now checks every 5 ms, while the reconciler is
        // slow.
        rig.monitor.setTiming({50ms, 20ms, 5ms, 100ms});
        rig.monitor.start(kFnBinding);
        // Unlike loseCapture(), this gives the monitor no notice, so only the periodic check can
        // find the loss; the diagnostic's detail must therefore be "watchdog".
        rig.source.dropSilently();
        QTRY_VERIFY(rig.source.isListening());
        QTRY_COMPARE(rig.store.tapRecoveryCount(), 1);
        QVERIFY(rig.diagnostics.contains({QStringLiteral("event_tap_reenabled"),
            QVariant::fromValue(std::optional<QString>(QStringLiteral("watchdog")))}));
        rig.monitor.stop();
    }

    void watchdogReinstallsWhenNothingListens_data()
    {
        QTest::addColumn<bool>("retryTimePassed");
        QTest::newRow("after the retry time: the tap alone") << true;
        QTest::newRow("before it: full reinstall") << false;
    }
    void watchdogReinstallsWhenNothingListens()
    {
        QFETCH(bool, retryTimePassed);
        Rig rig;
        rig.monitor.setTiming({50ms, 20ms, 5ms, 100ms});
        rig.source.setCanOpen(false);
        rig.monitor.start(kFnBinding);
        QCOMPARE(rig.monitor.eventTapFailStreak(), 1);
        // The keyboard comes back before the first check.
        rig.source.setCanOpen(true);
        // The failure happened at 1000. With the clock at 3000 the watchdog reopens the tap alone
        // and counts a recovery; with it still at 1000 it reinstalls the whole capture, which logs
        // its own diagnostic and leaves the count at 0.
        if (retryTimePassed)
            rig.advance(2000);
        QTRY_VERIFY(rig.source.isListening());
        QCOMPARE(rig.monitor.eventTapFailStreak(), 0);
        QCOMPARE(rig.monitor.tapDisabledRecoveryCount(), retryTimePassed ? 1 : 0);
        QCOMPARE(rig.diagnosticEvents().contains(QStringLiteral("hotkey_capture_reinstalled")), !retryTimePassed);
        QVERIFY(test::loggedText().contains(QStringLiteral("Hotkey watchdog: reinstalling missing event tap")));
        rig.source.send(E::FlagsChanged, 63, kFn);
        QCOMPARE(rig.pressed.count(), 1);
    }

    void eightFailuresGiveUpUntilRestart()
    {
        Rig rig;
        rig.source.setCanOpen(false);
        for (int attempt = 1; attempt <= 8; ++attempt) {
            // There is no stop() between the attempts, so the fail streak climbs by one each time,
            // up to the limit of eight.
            rig.monitor.start(kFnBinding);
            QCOMPARE(rig.monitor.eventTapFailStreak(), attempt);
        }
        QVERIFY(rig.monitor.eventTapUnavailable());
        const int opens = rig.source.opens();
        rig.monitor.stop();
        rig.monitor.start(kFnBinding);
        // After stop() the next start() tries the source once more. That try fails too, so the tap
        // still counts as unavailable.
        QCOMPARE(rig.source.opens(), opens + 1);
        QVERIFY(rig.monitor.eventTapUnavailable());
    }

    void pressAfterTrustWasWithdrawnStillProceeds()
    {
        Rig rig;
        bool trusted = true;
        rig.monitor.setTrustCheck([&trusted] { return trusted; });
        QSignalSpy required(&rig.monitor, &HotkeyMonitor::accessibilityRequired);
        rig.monitor.start(kFnBinding);
        trusted = false;
        // Checks the order from inside the pressed signal: accessibilityRequired must already have
        // been emitted when a press handler runs. A failed QCOMPARE here leaves only the lambda,
        // but still marks the test as failed.
        QObject::connect(
            &rig.monitor, &HotkeyMonitor::pressed, &rig.monitor, [&required] { QCOMPARE(required.count(), 1); });
        rig.source.send(E::FlagsChanged, 63, kFn);
        QCOMPARE(required.count(), 1);
        QCOMPARE(rig.pressed.count(), 1);
    }

    void healthFollowsTheDictationMonitor()
    {
        Rig rig;
        QCOMPARE(rig.store.bindingDisplayName(), QStringLiteral("Right Ctrl"));
        QVERIFY(!rig.store.eventTapActive());
        rig.monitor.start(kRightOption);
        QCOMPARE(rig.store.bindingDisplayName(), QStringLiteral("Right Alt"));
        QVERIFY(rig.store.eventTapActive());
        QVERIFY(rig.store.globalCaptureActive());
        QCOMPARE(rig.store.lastDiagnosticEvent(), std::optional(QStringLiteral("hotkey_capture_started")));

        // A desktop that has not approved the binding: capture is not global.
        auto unapproved = rig.source.declared();
        // Handing the source its own declared list marks exactly this monitor's binding as
        // unapproved. The store must follow at once, without another start().
        rig.source.setUnapproved(unapproved);
        QVERIFY(!rig.store.globalCaptureActive());
        QCOMPARE(rig.store.unapprovedShortcuts(), QStringList {QStringLiteral("Right Alt")});
        rig.source.setUnapproved({});

        rig.monitor.stop();
        QVERIFY(!rig.store.eventTapActive());
        QVERIFY(!rig.store.globalCaptureActive());
        // Stopping clears the capture flags but keeps the name of the last binding.
        QCOMPARE(rig.store.bindingDisplayName(), QStringLiteral("Right Alt"));
    }

private:
    std::optional<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestHotkeyMonitor)
#include "tst_hotkeymonitor.moc"
