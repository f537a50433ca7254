/*
 * Sends key events from an XTest keyboard through X11KeyEventSource into HotkeyMonitor and
 * TapShortcutMonitor, on a display of the test's own. A key passes the X server, then the source,
 * then the monitor, and comes out as a pressed or released signal or as a shortcut's callback, so
 * results are polled while the event loop runs. The health store and the keyboard set up in
 * initTestCase serve the key tests and are taken down in cleanupTestCase. Another case kills a
 * second X server to see how a lost connection is survived.
 */
#include <QApplication>
#include <QProcess>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/HotkeyMonitor.h"
#include "dictation/hotkeys/TapShortcutMonitor.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11KeyEventSource.h"
#include "support/DesktopSession.h"
#include "support/TestMain.h"
#include "support/XTestKeyboard.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;

namespace {

constexpr quint64 kControl = HotkeyModifier::Control;
constexpr quint64 kOption = HotkeyModifier::Option;

// A window that notes the keys it receives.
class KeyWindow final : public QWidget
{
public:
    // A plain QWidget has the policy Qt::NoFocus; this one is meant to hold the keyboard focus.
    KeyWindow() { setFocusPolicy(Qt::StrongFocus); }
    QList<int> keys;

protected:
    // Auto-repeated presses would be noted too, so a test that counts a key must keep its presses
    // short.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

class TestX11KeyEventSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // On an X display of its own: keys pressed there reach no other test, nor theirs this one.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_keyboard = std::make_unique<test::XTestKeyboard>();
        QVERIFY2(m_keyboard->error().isEmpty(), qPrintable(m_keyboard->error()));
        // The shared store is now a member of this object, so it has to be replaced again before
        // the object goes away.
        HotkeyHealthStore::replaceShared(&m_store);
    }
    void cleanupTestCase()
    {
        HotkeyHealthStore::replaceShared(nullptr);
        m_keyboard.reset();
    }

    // The X server going away (the session ending) must not end the process inside Xlib: its users
    // notice the broken connection and stop in order.
    void aBrokenConnectionDoesNotEndTheProcess()
    {
        QProcess server;
        // With -displayfd 1 Xvfb picks a free display number itself and writes it to standard
        // output once it is ready. The line read below is thus both the number and the sign that
        // clients can connect: "7\n" becomes DISPLAY ":7".
        server.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("64x64x24")});
        QVERIFY(server.waitForStarted());
        QVERIFY(server.waitForReadyRead(10000));
        const QByteArray number = server.readAllStandardOutput().trimmed();
        QVERIFY(!number.isEmpty());
        const QByteArray previous = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":" + number);
        X11Display::Pointer display(X11Display::open());
        // Put back before the check that follows, as a failing QVERIFY returns at once and would
        // leave the later tests on the wrong display.
        qputenv("DISPLAY", previous);
        QVERIFY(display);
        server.kill();
        QVERIFY(server.waitForFinished());
        // Xlib's default handler for a lost connection exits the process. The first XSync runs
        // into the dead server, the second uses a display already known to be broken, and reset()
        // must cope with closing it.
        XSync(display.get(), False);
        XSync(display.get(), False);
        display.reset();
    }

    void heldRightCtrlGivesOnePressAndOneRelease()
    {
        X11KeyEventSource source;
        HotkeyMonitor monitor(&source, true);
        QSignalSpy pressed(&monitor, &HotkeyMonitor::pressed);
        QSignalSpy released(&monitor, &HotkeyMonitor::released);
        monitor.start(HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        QVERIFY(source.isListening());
        QVERIFY(m_store.eventTapActive());

        key(XK_Control_R, true);
        QTRY_COMPARE(pressed.count(), 1);
        // Right Ctrl stands for fn, so it shows up as the Function flag and not only as a signal.
        QTRY_VERIFY(source.heldKeys().flags & HotkeyModifier::Function);
        key(XK_Control_R, false);
        QTRY_COMPARE(released.count(), 1);
        // Checked again after the release, so that a second press signal arriving in the meantime
        // is caught.
        QCOMPARE(pressed.count(), 1);
        QVERIFY(!monitor.isHeld());
        monitor.stop();
        QVERIFY(!source.isListening());
    }

    void grabbedChordReachesTheMonitorButNotTheFocusedWindow()
    {
        KeyWindow window;
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setFocus();

        X11KeyEventSource source;
        HotkeyMonitor monitor(&source, false);
        QSignalSpy pressed(&monitor, &HotkeyMonitor::pressed);
        QSignalSpy released(&monitor, &HotkeyMonitor::released);
        // The code 40 has to belong to the K key tapped below, just as 17 goes with T and 49 with
        // Space in the next test.
        monitor.start({HotkeyHoldKind::Chord, 40, kControl | kOption, HotkeyTrigger::Hold});

        // Without its modifiers the key is the window's.
        tap(XK_k);
        QTRY_VERIFY(window.keys.contains(Qt::Key_K));
        QCOMPARE(pressed.count(), 0);

        // The modifiers go down before K because the chord is complete only when K is pressed with
        // both held.
        key(XK_Control_L, true);
        key(XK_Alt_L, true);
        key(XK_k, true);
        QTRY_COMPARE(pressed.count(), 1);
        key(XK_k, false);
        QTRY_COMPARE(released.count(), 1);
        key(XK_Alt_L, false);
        key(XK_Control_L, false);

        // A key after the chord shows the window has had every event before it.
        tap(XK_j);
        QTRY_VERIFY(window.keys.contains(Qt::Key_J));
        // The one K is from the tap without modifiers; the K of the chord was kept from the
        // window. Control did arrive, so the modifiers themselves are not withheld.
        QCOMPARE(window.keys.count(Qt::Key_K), 1);
        QVERIFY(window.keys.contains(Qt::Key_Control));
        monitor.stop();
    }

    void tapShortcutFiresThroughTheRealSource()
    {
        X11KeyEventSource source;
        TapShortcutMonitor monitor(&source);
        monitor.setOwnTextInputCheck([] { return false; });
        int fired = 0;
        monitor.start({{QStringLiteral("paste_last_hotkey"),
            {HotkeyHoldKind::Chord, 17, kControl | HotkeyModifier::Shift, HotkeyTrigger::Tap}, [&fired] { ++fired; }}});
        QVERIFY(source.isListening());
        key(XK_Control_L, true);
        key(XK_Shift_L, true);
        tap(XK_t);
        key(XK_Shift_L, false);
        key(XK_Control_L, false);
        QTRY_COMPARE(fired, 1);
        // Right Ctrl stands for fn, so fn+Space comes from Right Ctrl+Space.
        monitor.start({{QStringLiteral("hands_free_hotkey"),
            {HotkeyHoldKind::Chord, 49, HotkeyModifier::Function, HotkeyTrigger::Tap}, [&fired] { fired += 10; }}});
        key(XK_Control_R, true);
        tap(XK_space);
        key(XK_Control_R, false);
        // 1 from the first shortcut plus 10 from the second. The different steps tell them apart:
        // 12 would mean the replaced shortcut fired again, 21 that the new one fired twice.
        QTRY_COMPARE(fired, 11);
        monitor.stop();
    }

private:
    void key(unsigned long keysym, bool down) { m_keyboard->key(keysym, down); }
    void tap(unsigned long keysym)
    {
        key(keysym, true);
        key(keysym, false);
    }

    // Created in initTestCase once the platform is known to be xcb, hence a pointer and not a
    // plain member.
    std::unique_ptr<test::XTestKeyboard> m_keyboard;
    HotkeyHealthStore m_store;
};

MURMELA_TEST_OWN_DISPLAY_MAIN(TestX11KeyEventSource)
#include "tst_x11keyeventsource.moc"
