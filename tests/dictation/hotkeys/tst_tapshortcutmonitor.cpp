/*
 * Checks that tap shortcuts run the right handler once per press, and stay silent during a
 * recorder's pause, while one of the app's own text fields has focus, and after the monitor stops.
 * Key events go from the fake source to the monitor, which picks the first matching registration
 * and schedules its handler for the event loop. The tests therefore call processEvents() before
 * they count calls. One test needs real widgets and focus, so this suite runs with a full
 * application.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "dictation/hotkeys/TapShortcutMonitor.h"
#include "support/FakeKeyEventSource.h"
#include "support/TestMain.h"

using namespace murmela;
using E = KeyEvent::Type;

namespace {

constexpr quint64 kControlKey = HotkeyModifier::Control;
constexpr quint64 kCommandKey = HotkeyModifier::Command;
constexpr quint64 kShiftKey = HotkeyModifier::Shift;

const HotkeyBinding kPasteLast {HotkeyHoldKind::Chord, 9, kControlKey | kCommandKey, HotkeyTrigger::Tap};

} // namespace

class TestTapShortcutMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstMatchingRegistrationFiresOnce_data()
    {
        QTest::addColumn<QList<KeyEvent>>("script");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("exact chord") << QList<KeyEvent> {{E::KeyDown, 9, kControlKey | kCommandKey}}
                                     << QStringList {QStringLiteral("paste")};
        // Required modifiers must be present, but extra ones are allowed: Shift on top of Control
        // and Command does not block the match.
        QTest::newRow("extra shift still fires")
            << QList<KeyEvent> {{E::KeyDown, 9, kControlKey | kCommandKey | kShiftKey}}
            << QStringList {QStringLiteral("paste")};
        QTest::newRow("held down: repeats ignored") << QList<KeyEvent> {{E::KeyDown, 9, kControlKey | kCommandKey},
            {E::KeyDown, 9, kControlKey | kCommandKey, true}, {E::KeyDown, 9, kControlKey | kCommandKey, true},
            {E::KeyUp, 9, kControlKey | kCommandKey}}
                                                    << QStringList {QStringLiteral("paste")};
        // Key 45 with Control matches the "held" registration exactly. It stays silent because its
        // trigger is Hold, and this monitor acts on Tap bindings only.
        QTest::newRow("hold trigger never fires") << QList<KeyEvent> {{E::KeyDown, 45, kControlKey}} << QStringList();
        QTest::newRow("modifier missing") << QList<KeyEvent> {{E::KeyDown, 9, kControlKey}} << QStringList();
    }
    void firstMatchingRegistrationFiresOnce()
    {
        QFETCH(QList<KeyEvent>, script);
        QFETCH(QStringList, fired);
        test::FakeKeyEventSource source;
        TapShortcutMonitor monitor(&source);
        // Replaces the focus check, so the result does not depend on which widget has focus during
        // the run.
        monitor.setOwnTextInputCheck([] { return false; });
        QStringList calls;
        // The returned handler holds its own copy of id, because the reference parameter is gone
        // by the time the handler runs; calls is taken by reference and must outlive the monitor's
        // handlers.
        const auto record = [&calls](const QString &id) { return [&calls, id] { calls.append(id); }; };
        monitor.start({
            {QStringLiteral("paste"), kPasteLast, record(QStringLiteral("paste"))},
            // Same binding, later in the list: never wins.
            {QStringLiteral("shadowed"), kPasteLast, record(QStringLiteral("shadowed"))},
            {QStringLiteral("held"), {HotkeyHoldKind::Chord, 45, kControlKey, HotkeyTrigger::Hold},
                record(QStringLiteral("held"))},
        });
        for (const KeyEvent &event : std::as_const(script))
            source.send(event.type, event.keyCode, event.flags, event.isRepeat);
        // Handlers run after the event has been handled, never inside it.
        QVERIFY(calls.isEmpty());
        // Runs the scheduled handlers. Without this, even the rows that expect a call would see an
        // empty list.
        QCoreApplication::processEvents();
        QCOMPARE(calls, fired);
    }

    // While a shortcut recorder listens no shortcut acts, and the keys held when it stops stay
    // unheard until they are let go, however their events come (the portal's release keeps the
    // modifiers; RECORD's press may arrive after the recorder stopped).
    void nothingActsThroughARecordersPause_data()
    {
        QTest::addColumn<QList<KeyEvent>>("during");
        QTest::addColumn<quint64>("heldFlags"); // what the keyboard holds as the pause ends
        QTest::addColumn<QList<KeyEvent>>("after");
        QTest::addColumn<QStringList>("fired");
        const quint64 chord = kControlKey | kCommandKey;
        const KeyEvent press {E::KeyDown, 9, chord};
        // The press falls in the pause and nothing follows it: it must be lost for good, not
        // delivered when the pause ends.
        QTest::newRow("pressed during the pause")
            << QList<KeyEvent> {press} << quint64(0) << QList<KeyEvent>() << QStringList();
        // The key-up still carries both modifiers. It must be enough to free the chord, so the
        // press after it fires once.
        QTest::newRow("released in the portal's way, then pressed again")
            << QList<KeyEvent> {press} << quint64(0) << QList<KeyEvent> {{E::KeyUp, 9, chord}, press}
            << QStringList {QStringLiteral("paste")};
        // The modifiers go down during the pause and come up one at a time after it. Key-up 9,
        // then flags Control, then 0 lets everything go; the full chord pressed again after that
        // fires exactly once.
        QTest::newRow("modifiers let go one by one, then pressed again")
            << QList<KeyEvent> {{E::FlagsChanged, 59, kControlKey}, {E::FlagsChanged, 55, chord}, press} << quint64(0)
            << QList<KeyEvent> {{E::KeyUp, 9, chord}, {E::FlagsChanged, 55, kControlKey}, {E::FlagsChanged, 59, 0},
                   {E::FlagsChanged, 59, kControlKey}, {E::FlagsChanged, 55, chord}, press}
            << QStringList {QStringLiteral("paste")};
        // No event arrives in the pause, but the keyboard reports the chord held when it ends. The
        // late press belongs to that old hold and must be ignored, so nothing fires.
        QTest::newRow("the press comes late, the keyboard still holds it")
            << QList<KeyEvent>() << chord
            << QList<KeyEvent> {press, {E::KeyUp, 9, chord}, {E::FlagsChanged, 55, kControlKey},
                   {E::FlagsChanged, 59, 0}}
            << QStringList();
        // The counterpart of the row above: the same press after the pause, but with nothing held
        // at its end, must act.
        QTest::newRow("nothing held: the next press acts")
            << QList<KeyEvent>() << quint64(0) << QList<KeyEvent> {press} << QStringList {QStringLiteral("paste")};
    }

    void nothingActsThroughARecordersPause()
    {
        QFETCH(QList<KeyEvent>, during);
        QFETCH(quint64, heldFlags);
        QFETCH(QList<KeyEvent>, after);
        QFETCH(QStringList, fired);
        test::FakeKeyEventSource source;
        TapShortcutMonitor monitor(&source);
        monitor.setOwnTextInputCheck([] { return false; });
        QStringList calls;
        monitor.start({{QStringLiteral("paste"), kPasteLast, [&calls] { calls.append(QStringLiteral("paste")); }}});
        // Only the address of this local is used, as the token that pairs the pause with its
        // resume, so both calls must pass the same one.
        const int recorder = 0;
        KeyEventSource::pauseDelivery(&recorder);
        for (const KeyEvent &event : std::as_const(during))
            source.send(event.type, event.keyCode, event.flags, event.isRepeat);
        // Must be set before the resume, which is when the keyboard state decides which keys stay
        // unheard. Zero flags also mean an empty key list.
        source.setHeld({heldFlags, heldFlags ? QList<quint16> {9} : QList<quint16>()});
        KeyEventSource::resumeDelivery(&recorder);
        // From here the keyboard reports nothing held, so the monitor has to remember what was
        // down at the resume instead of asking again when the late events come.
        source.setHeld({});
        for (const KeyEvent &event : std::as_const(after))
            source.send(event.type, event.keyCode, event.flags, event.isRepeat);
        QCoreApplication::processEvents();
        QCOMPARE(calls, fired);
        monitor.stop();
    }

    void silentWhileOwnTextFieldHasFocus()
    {
        test::FakeKeyEventSource source;
        // No setOwnTextInputCheck() call here: this test exercises the default check, which looks
        // at the real focus.
        TapShortcutMonitor monitor(&source);
        int fired = 0;
        monitor.start({{QStringLiteral("paste"), kPasteLast, [&fired] { ++fired; }}});

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *button = new QPushButton(QStringLiteral("OK"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        window.activateWindow();
        // A widget gets keyboard focus only in an active window, so the focus checks below depend
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        source.send(E::KeyDown, 9, kControlKey | kCommandKey);
        QCoreApplication::processEvents();
        // processEvents() has already run, so zero means that the press was refused, not that its
        // handler is still waiting.
        QCOMPARE(fired, 0);

        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        // The same chord goes to the same monitor; only the focus has moved from the line edit to
        // a button, which takes no text, so now it fires.
        source.send(E::KeyDown, 9, kControlKey | kCommandKey);
        QTRY_COMPARE(fired, 1);
    }

    void stopAndEmptyStartRemoveEverything()
    {
        test::FakeKeyEventSource source;
        TapShortcutMonitor monitor(&source);
        monitor.setOwnTextInputCheck([] { return false; });
        int fired = 0;
        monitor.start({{QStringLiteral("paste"), kPasteLast, [&fired] { ++fired; }}});
        QVERIFY(source.isListening());
        QCOMPARE(source.declared().size(), 1);

        // A handler scheduled just before stop() does not run after it.
        source.send(E::KeyDown, 9, kControlKey | kCommandKey);
        // An empty list works like stop(): it removes the registrations, closes the source and
        // withdraws the declared shortcuts. It also has to cancel the handler that the key-down
        // above has just queued.
        monitor.start({});
        QCoreApplication::processEvents();
        QCOMPARE(fired, 0);
        QVERIFY(!monitor.isActive());
        QVERIFY(!source.isListening());
        QVERIFY(source.declared().isEmpty());
        // Now that nothing is registered, a new press must not reach the old handler either.
        source.send(E::KeyDown, 9, kControlKey | kCommandKey);
        QCoreApplication::processEvents();
        QCOMPARE(fired, 0);
    }
};

MURMELA_TEST_MAIN(TestTapShortcutMonitor)
#include "tst_tapshortcutmonitor.moc"
