#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "support/DBusSession.h"
#include "support/TestMain.h"

namespace murmela::test {

// A desktop of its own for one test program: an Xvfb display (DISPLAY points at it), a private
// D-Bus session bus, the AT-SPI bus launcher on it (the registry starts on first use), and the
// openbox window manager so that _NET_ACTIVE_WINDOW exists. Start it in main() before the
// application object, which connects to DISPLAY and to the session bus once
// (MURMELA_DESKTOP_TEST_MAIN does).
//
// Parts::kwinWayland is a Wayland desktop instead: KWin on its virtual output with Xwayland
// (WAYLAND_DISPLAY and DISPLAY point at it, XDG_RUNTIME_DIR at a folder of its own), the bus and
// AT-SPI as above, and the desktop portal with Plasma's backend, answering GlobalShortcuts once
// waitForAccessibilityBus() is through. The test program may press keys through KWin's fake input.
class DesktopSession final
{
public:
    enum class Parts { everything, displayOnly, kwinWayland };

    explicit DesktopSession(Parts parts = Parts::everything);
    ~DesktopSession();

    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    // Once the application object exists: waits until the AT-SPI launcher answers on the bus (and
    // on Wayland the desktop portal).
    bool waitForAccessibilityBus();
    // Which service could not start, when !isValid().
    QString errorString() const { return m_error; }
    // The whole Wayland desktop as KWin composes it (its ScreenShot2 interface, which it grants
    // the test program by its desktop file): what a person sees, windows KWin hides left out. A
    // null image, with the reason in `error`, when KWin gave none (or on an X desktop).
    QImage captureScreen(QString *error) const;
    // The URLs the desktop portal's backends asked to open for the user, in order (KWin only).
    QStringList openedUrls() const;
    // The desktop portal's Plasma backend killed and started again, as a crash and its restart
    // would (KWin only), once `whileGone` (where given) has returned true with the old one gone;
    // true once the new one holds its name on the bus.
    bool restartPortalBackend(const std::function<bool()> &whileGone = {});
    // The desktop portal itself killed, made activatable on the bus first, so that whoever calls
    // it starts it again (KWin only); true once it is gone. Its return is not waited for.
    bool killPortal();

private:
    bool startDisplay();
    bool startAccessibilityBus();
    bool startWindowManager();
    bool startKWin();
    bool startPortalBackends();
    bool waitForPortal(QDBusConnection &bus);
    QString openedUrlsPath() const;
    bool startProcess(QProcess &process, const QString &program);

    QTemporaryDir m_runtime;
    QProcess m_kwin;
    QProcess m_permissionStore;
    QProcess m_portalKde;
    QProcess m_portal;
    QProcess m_xvfb;
    std::unique_ptr<DBusSession> m_bus;
    QProcess m_atspi;
    QProcess m_openbox;
    QString m_error;
};

// The test application of TestFieldApp.cpp, started accessible on the session's display.
class TestField final
{
public:
    // `windowClass` and `terminalClass` become the WM_CLASS classes of the field's and the
    // terminal's windows.
    explicit TestField(const QString &windowClass = QStringLiteral("MurmelaTestField"),
        const QString &terminalClass = QStringLiteral("XTerm"));
    // The GTK 3 application of GtkFieldApp.cpp instead, with its fields "entry" and "view".
    static std::unique_ptr<TestField> gtk();
    // Either one as a native Wayland client of the Wayland desktop.
    static std::unique_ptr<TestField> onWayland(bool gtk);
    ~TestField();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

    // "field", "line", "password", "terminal" or "crowd" (GTK: "entry" or "view"): shown,
    // activated and focused.
    bool show(const QString &which);
    // Fills the shown field and selects [start, start + length) (code points).
    bool set(const QString &text, qint64 start, qint64 length);
    // The shown field's text as the application has it.
    QString text();
    // The application takes the clipboard with `text`; `secret` adds the password managers' mark
    // (GTK field only).
    bool copy(const QString &text, bool secret);

private:
    TestField(const QString &program, const QStringList &arguments, bool wayland = false);
    QString command(const QString &line);

    QProcess m_process;
};

} // namespace murmela::test

// A test class (as MURMELA_TEST_MAIN gives it) on a bare X display of its own, started before the
// application object: the keys it presses through XTest, the keys its sources see and the focus
// of its windows are no other program's, whatever runs beside it on the suite's display.
#define MURMELA_OWN_DISPLAY_SETUP()                                                                                    \
    murmela::test::DesktopSession ownDisplay(murmela::test::DesktopSession::Parts::displayOnly);                       \
    if (!ownDisplay.isValid()) {                                                                                       \
        qCritical("FAIL: the test display did not start: %s", qPrintable(ownDisplay.errorString()));                   \
        return 1;                                                                                                      \
    }
#ifdef MURMELA_TEST_PROGRAM
#define MURMELA_TEST_OWN_DISPLAY_MAIN(TestObject)                                                                      \
    MURMELA_TEST_CLASS(TestObject, MURMELA_OWN_DISPLAY_SETUP() QTEST_MAIN_SETUP())
#else
#define MURMELA_TEST_OWN_DISPLAY_MAIN(TestObject)                                                                      \
    QTEST_MAIN_WRAPPER(TestObject, MURMELA_OWN_DISPLAY_SETUP() QTEST_MAIN_SETUP())
#endif

// main() of a test that needs the desktop: a failure to start one fails the program with the reason.
#define MURMELA_DESKTOP_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        murmela::test::DesktopSession desktop;                                                                         \
        if (!desktop.isValid()) {                                                                                      \
            qCritical("FAIL: the test desktop did not start: %s", qPrintable(desktop.errorString()));                  \
            return 1;                                                                                                  \
        }                                                                                                              \
        QApplication app(argc, argv);                                                                                  \
        if (!desktop.waitForAccessibilityBus()) {                                                                      \
            qCritical("FAIL: the test desktop did not start: %s", qPrintable(desktop.errorString()));                  \
            return 1;                                                                                                  \
        }                                                                                                              \
        murmela::test::settleTestEnvironment();                                                                        \
        TestObject test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
