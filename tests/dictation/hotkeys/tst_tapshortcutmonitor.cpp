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
        QTest::newRow("extra shift still fires")
            << QList<KeyEvent> {{E::KeyDown, 9, kControlKey | kCommandKey | kShiftKey}}
            << QStringList {QStringLiteral("paste")};
        QTest::newRow("held down: repeats ignored") << QList<KeyEvent> {{E::KeyDown, 9, kControlKey | kCommandKey},
            {E::KeyDown, 9, kControlKey | kCommandKey, true}, {E::KeyDown, 9, kControlKey | kCommandKey, true},
            {E::KeyUp, 9, kControlKey | kCommandKey}}
                                                    << QStringList {QStringLiteral("paste")};
        QTest::newRow("hold trigger never fires") << QList<KeyEvent> {{E::KeyDown, 45, kControlKey}} << QStringList();
        QTest::newRow("modifier missing") << QList<KeyEvent> {{E::KeyDown, 9, kControlKey}} << QStringList();
    }
    void firstMatchingRegistrationFiresOnce()
    {
        QFETCH(QList<KeyEvent>, script);
        QFETCH(QStringList, fired);
        test::FakeKeyEventSource source;
        TapShortcutMonitor monitor(&source);
        monitor.setOwnTextInputCheck([] { return false; });
        QStringList calls;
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
        QCoreApplication::processEvents();
        QCOMPARE(calls, fired);
    }

    void silentWhileOwnTextFieldHasFocus()
    {
        test::FakeKeyEventSource source;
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
        QVERIFY(QTest::qWaitForWindowActive(&window));

        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        source.send(E::KeyDown, 9, kControlKey | kCommandKey);
        QCoreApplication::processEvents();
        QCOMPARE(fired, 0);

        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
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
        monitor.start({});
        QCoreApplication::processEvents();
        QCOMPARE(fired, 0);
        QVERIFY(!monitor.isActive());
        QVERIFY(!source.isListening());
        QVERIFY(source.declared().isEmpty());
        source.send(E::KeyDown, 9, kControlKey | kCommandKey);
        QCoreApplication::processEvents();
        QCOMPARE(fired, 0);
    }
};

MURMELA_TEST_MAIN(TestTapShortcutMonitor)
#include "tst_tapshortcutmonitor.moc"
