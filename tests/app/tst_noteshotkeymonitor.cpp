/*
 * Plays scripted key events into the notes hotkey monitor through a fake keyboard and compares the
 * callbacks it makes, in order. A rig owns the keyboard and the monitor and writes each callback
 * down as text such as "press 3". The scripts establish that one hold runs at a time, that a press
 * gets a single release, and that a hold lasts until both the key and its modifiers are up.
 * Further tests stop the monitor, take the keyboard away, start it twice and start it without a
 * notes store, checking which keys it holds on to.
 */
#include <QtTest>

#include "app/capture/NotesHotkeyMonitor.h"
#include "foundation/config/AppConfig.h"
#include "support/FakeKeyEventSource.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using E = KeyEvent::Type;

namespace {

constexpr quint64 kCtrl = HotkeyModifier::Control;
constexpr quint64 kOpt = HotkeyModifier::Option;
// The combination the notes keys in these scripts need. Both bits must be set; Control alone gives
// nothing.
constexpr quint64 kCtrlOpt = kCtrl | kOpt;
constexpr quint16 kControlKey = 59;
constexpr quint16 kOptionKey = 58;
constexpr quint16 kO = 31;
constexpr quint16 kS = 1;
constexpr quint16 kN = 45;
constexpr quint16 kDigit2 = 19;
constexpr quint16 kDigit3 = 20;
constexpr quint16 kDigit4 = 21;
// Key codes do not follow the digits: 4 is 21 but 5 is 23. A slot's number therefore cannot be
// calculated from its key code.
constexpr quint16 kDigit5 = 23;

// A monitor on a scripted keyboard whose callbacks are written down in order.
struct MonitorRig
{
    test::TempHome home;
    // Declared before the monitor, which is given its address and so must be built after it and
    // destroyed before it.
    test::FakeKeyEventSource source;
    NotesHotkeyMonitor monitor {&source};
    QStringList seen;

    MonitorRig()
    {
        monitor.onOpenNotes = [this] { seen.append(QStringLiteral("open")); };
        monitor.onToggleScratchpad = [this] { seen.append(QStringLiteral("scratchpad")); };
        monitor.onCapturePress = [this] { seen.append(QStringLiteral("capture")); };
        monitor.onCaptureRelease = [this] { seen.append(QStringLiteral("capture released")); };
        // The slot is part of the recorded text, so a press and a release that name different
        // slots would fail the comparison.
        monitor.onDestinationCapturePress = [this](int slot) { seen.append(QStringLiteral("press %1").arg(slot)); };
        monitor.onDestinationCaptureRelease = [this](int slot) { seen.append(QStringLiteral("release %1").arg(slot)); };
    }

    // An event written with three values is not a repeat; a fourth value of true marks one.
    void send(const QList<KeyEvent> &script)
    {
        for (const KeyEvent &event : script)
            source.send(event.type, event.keyCode, event.flags, event.isRepeat);
    }
};

} // namespace

class TestNotesHotkeyMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A script of key events, what the keyboard says it holds meanwhile, and the callbacks the
    // script must give, in order. A scratchpad key (S) that gives nothing shows a hold still on.
    void keys_data()
    {
        QTest::addColumn<QList<KeyEvent>>("script");
        // What the fake keyboard answers when asked for its held modifiers. It stays fixed for the
        // whole script and is separate from the flags that the events carry.
        QTest::addColumn<quint64>("keyboardHolds");
        QTest::addColumn<QStringList>("calls");
        const QString press3 = QStringLiteral("press 3");
        const QString release3 = QStringLiteral("release 3");

        // The action comes with the key's press, and its release adds nothing.
        QTest::newRow("O opens notes") << QList<KeyEvent> {{E::KeyDown, kO, kCtrlOpt}, {E::KeyUp, kO, kCtrlOpt}}
                                       << quint64(0) << QStringList {QStringLiteral("open")};
        QTest::newRow("S toggles the scratchpad")
            << QList<KeyEvent> {{E::KeyDown, kS, kCtrlOpt}, {E::KeyUp, kS, kCtrlOpt}} << quint64(0)
            << QStringList {QStringLiteral("scratchpad")};
        // Both a plain key and a digit are tried, since they lead to different callbacks.
        QTest::newRow("without Option nothing")
            << QList<KeyEvent> {{E::KeyDown, kO, kCtrl}, {E::KeyDown, kDigit3, kCtrl}} << quint64(0) << QStringList {};
        // An extra Command blocks the keys, whereas an extra Shift is ignored, as a later row
        // shows.
        QTest::newRow("with Command nothing")
            << QList<KeyEvent> {{E::KeyDown, kDigit3, kCtrlOpt | HotkeyModifier::Command},
                   {E::KeyUp, kDigit3, kCtrlOpt | HotkeyModifier::Command},
                   {E::KeyDown, kO, kCtrlOpt | HotkeyModifier::Command}}
            << quint64(0) << QStringList {};
        QTest::newRow("digit 3 held records into slot 3") << QList<KeyEvent> {{E::KeyDown, kDigit3, kCtrlOpt},
            {E::KeyUp, kDigit3, kCtrlOpt}} << quint64(0) << QStringList {press3, release3};
        QTest::newRow("Shift is not looked at")
            << QList<KeyEvent> {{E::KeyDown, kDigit3, kCtrlOpt | HotkeyModifier::Shift},
                   {E::KeyUp, kDigit3, kCtrlOpt | HotkeyModifier::Shift}}
            << quint64(0) << QStringList {press3, release3};
        // Holding a key down makes the keyboard send further presses marked as repeats. They must
        // not start the recording again, so one press and one release remain.
        QTest::newRow("repeats of the held digit press nothing") << QList<KeyEvent> {{E::KeyDown, kDigit3, kCtrlOpt},
            {E::KeyDown, kDigit3, kCtrlOpt, true}, {E::KeyDown, kDigit3, kCtrlOpt, true}, {E::KeyUp, kDigit3, kCtrlOpt}}
                                                                 << quint64(0) << QStringList {press3, release3};
        // S is a probe: it would toggle the scratchpad if no hold were on. O works during a hold
        // and does not end it.
        QTest::newRow("O during a hold opens, S does nothing")
            << QList<KeyEvent> {{E::KeyDown, kDigit2, kCtrlOpt}, {E::KeyDown, kO, kCtrlOpt}, {E::KeyDown, kS, kCtrlOpt},
                   {E::KeyUp, kDigit2, kCtrlOpt}}
            << quint64(0)
            << QStringList {QStringLiteral("press 2"), QStringLiteral("open"), QStringLiteral("release 2")};
        // Digit 5 is ignored, both its press and its release. S then gives nothing, which shows
        // that letting go of 5 did not end the hold of slot 2.
        QTest::newRow("a second slot while one is held")
            << QList<KeyEvent> {{E::KeyDown, kDigit2, kCtrlOpt}, {E::KeyDown, kDigit5, kCtrlOpt},
                   {E::KeyUp, kDigit5, kCtrlOpt}, {E::KeyDown, kS, kCtrlOpt}, {E::KeyUp, kDigit2, kCtrlOpt}}
            << quint64(0) << QStringList {QStringLiteral("press 2"), QStringLiteral("release 2")};
        // The same rule between the two kinds of hold: N neither starts a capture nor ends slot 4,
        // and S confirms that the hold is still on.
        QTest::newRow("the voice-note binding while a slot is held, and its release")
            << QList<KeyEvent> {{E::KeyDown, kDigit4, kCtrlOpt}, {E::KeyDown, kN, kCtrlOpt}, {E::KeyUp, kN, kCtrlOpt},
                   {E::KeyDown, kS, kCtrlOpt}, {E::KeyUp, kDigit4, kCtrlOpt}}
            << quint64(0) << QStringList {QStringLiteral("press 4"), QStringLiteral("release 4")};
        // The usual order: the modifiers go first. Control pressed again keeps the hold on.
        QTest::newRow("modifiers up before the digit: the digit ends it") << QList<KeyEvent> {
            {E::KeyDown, kDigit3, kCtrlOpt}, {E::FlagsChanged, kControlKey, kOpt},
            {E::FlagsChanged, kControlKey, kCtrlOpt}, {E::KeyDown, kS, kCtrlOpt}, {E::FlagsChanged, kControlKey, kOpt},
            {E::FlagsChanged, kOptionKey, 0}, {E::KeyDown, kS, 0},
            {E::KeyUp, kDigit3, 0}} << quint64(0) << QStringList {press3, release3};
        // The keyboard still reports both modifiers when the digit comes up, so the hold goes on
        // and S gives nothing. Option going up leaves Control; only the event with no flags left
        // ends the hold and gives "release 3".
        QTest::newRow("the digit up first: the last modifier ends it")
            << QList<KeyEvent> {{E::KeyDown, kDigit3, kCtrlOpt}, {E::KeyUp, kDigit3, kCtrlOpt},
                   {E::KeyDown, kS, kCtrlOpt}, {E::FlagsChanged, kOptionKey, kCtrl}, {E::FlagsChanged, kControlKey, 0}}
            << kCtrlOpt << QStringList {press3, release3};
        // The default binding is N with Control and Option. Its callbacks carry no slot number.
        QTest::newRow("the voice-note binding")
            << QList<KeyEvent> {{E::KeyDown, kN, kCtrlOpt}, {E::KeyUp, kN, kCtrlOpt}} << quint64(0)
            << QStringList {QStringLiteral("capture"), QStringLiteral("capture released")};
        // Option goes up and comes back while N stays down, which must not end the capture or
        // start another. S and digit 2 are both ignored meanwhile, and the one release comes at
        // the end of the script.
        QTest::newRow("the voice-note binding, modifiers up first")
            << QList<KeyEvent> {{E::KeyDown, kN, kCtrlOpt}, {E::FlagsChanged, kOptionKey, kCtrl},
                   {E::FlagsChanged, kOptionKey, kCtrlOpt}, {E::KeyDown, kS, kCtrlOpt}, {E::KeyDown, kDigit2, kCtrlOpt},
                   {E::FlagsChanged, kOptionKey, kCtrl}, {E::FlagsChanged, kControlKey, 0}, {E::KeyUp, kN, 0}}
            << quint64(0) << QStringList {QStringLiteral("capture"), QStringLiteral("capture released")};
    }

    void keys()
    {
        QFETCH(QList<KeyEvent>, script);
        QFETCH(quint64, keyboardHolds);
        QFETCH(QStringList, calls);
        MonitorRig rig;
        // Set before the script runs, so the monitor finds this state at the first key that comes
        // up.
        rig.source.setHeld({keyboardHolds, {}});
        rig.monitor.start(AppConfig::defaultVoiceNoteHotkey());
        rig.send(script);
        // The whole list is compared, so an extra, a missing or a misplaced callback fails the
        // case.
        QCOMPARE(rig.seen, calls);
    }

    // A hold ends once, with its release, when the monitor stops or the keyboard is lost; a
    // second stop says nothing more.
    void holdEndsWithStopAndLostCapture_data()
    {
        QTest::addColumn<quint16>("key");
        // True takes the keyboard away from the monitor, false stops the monitor itself.
        QTest::addColumn<bool>("lose");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("stop during a slot hold")
            << kDigit3 << false << QStringList {QStringLiteral("press 3"), QStringLiteral("release 3")};
        QTest::newRow("stop during the voice-note binding")
            << kN << false << QStringList {QStringLiteral("capture"), QStringLiteral("capture released")};
        QTest::newRow("capture lost during a slot hold")
            << kDigit3 << true << QStringList {QStringLiteral("press 3"), QStringLiteral("release 3")};
        QTest::newRow("capture lost during the voice-note binding")
            << kN << true << QStringList {QStringLiteral("capture"), QStringLiteral("capture released")};
    }

    void holdEndsWithStopAndLostCapture()
    {
        QFETCH(quint16, key);
        QFETCH(bool, lose);
        QFETCH(QStringList, calls);
        MonitorRig rig;
        rig.monitor.start(AppConfig::defaultVoiceNoteHotkey());
        // The key goes down and is not let go here, so the release can come only from the stop or
        // the loss.
        rig.send({{E::KeyDown, key, kCtrlOpt}});
        if (lose) {
            // The monitor has to recover by itself: it still counts as running and listens again
            // without a new start().
            rig.source.loseCapture(QStringLiteral("test"));
            QVERIFY(rig.monitor.isRunning());
            // Listening again, and a new press starts a new hold.
            QVERIFY(rig.source.isListening());
            // The old key coming up must not give a second release, since the loss has already
            // ended that hold. O then shows that new keys are taken.
            rig.send({{E::KeyUp, key, kCtrlOpt}, {E::KeyDown, kO, kCtrlOpt}});
            calls.append(QStringLiteral("open"));
        } else {
            // The first stop gives the release. The second finds no hold and must stay silent.
            rig.monitor.stop();
            rig.monitor.stop();
        }
        QCOMPARE(rig.seen, calls);
    }

    // A restart leaves one set of captures; the keyboard is let go at stop.
    void startTwiceKeepsOneCapture()
    {
        MonitorRig rig;
        rig.monitor.start(AppConfig::defaultVoiceNoteHotkey());
        // Taken as a copy before the second start, so that the two states can be compared.
        const QList<ConsumedChord> once = rig.source.consumed();
        const qsizetype declared = rig.source.declared().size();
        rig.monitor.start(AppConfig::defaultVoiceNoteHotkey());
        // Captures added on top of the first set would double both counts, making 22 declared
        // chords out of 11.
        QCOMPARE(rig.source.consumed().size(), once.size());
        QCOMPARE(rig.source.declared().size(), declared);
        // O, S, eight digits and the voice-note binding.
        QCOMPARE(declared, 11);
        rig.send({{E::KeyDown, kO, kCtrlOpt}});
        // One entry also shows that the restart did not connect the key twice.
        QCOMPARE(rig.seen, QStringList {QStringLiteral("open")});
        rig.monitor.stop();
        QVERIFY(rig.source.consumed().isEmpty());
        QVERIFY(rig.source.declared().isEmpty());
        QVERIFY(!rig.source.isListening());
        // After the stop the same key must reach nothing, so the list keeps its one entry from
        // before.
        rig.send({{E::KeyDown, kO, kCtrlOpt}});
        QCOMPARE(rig.seen.size(), 1);
    }

    void withoutANotesStoreOnlyOpenAndScratchpadAreTaken()
    {
        MonitorRig rig;
        // The second argument says whether there is a notes store. Without one the keys that
        // record into a note are left alone.
        rig.monitor.start(AppConfig::defaultVoiceNoteHotkey(), false);
        QList<quint16> keys;
        for (const ConsumedChord &chord : rig.source.consumed())
            keys.append(chord.keyCode);
        // Sorted because the order in which the chords were taken does not matter. The expected
        // list is ascending too, with S, code 1, before O, code 31.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(
            keys, (QList<quint16> {NotesHotkeyMonitor::kScratchpadKeyCode, NotesHotkeyMonitor::kOpenNotesKeyCode}));
        // A slot's digit and the voice-note binding are tried, one key for each kind of recording.
        rig.send({{E::KeyDown, kDigit3, kCtrlOpt}, {E::KeyDown, kN, kCtrlOpt}});
        QVERIFY(rig.seen.isEmpty());
        rig.monitor.stop();
        QVERIFY(rig.source.consumed().isEmpty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesHotkeyMonitor)
#include "tst_noteshotkeymonitor.moc"
