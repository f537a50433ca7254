/*
 * Starts a desktop for one test as child processes, and drives small field applications on it
 * through lines of text. The X11 route starts Xvfb, a private session bus, the accessibility
 * launcher and then openbox; the Wayland route starts the bus first, then KWin, the launcher and
 * the portal backends. The order matters because the display and the bus are announced in this
 * process's environment, which later children inherit. A step that fails leaves its reason in the
 * error text and the steps after it are skipped. TestField copies the environment when it is
 * built, so the session has to be up before it.
 */
#include "support/DesktopSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "support/ChildProcess.h"
#include "support/DesktopStartup.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace murmela::test {

namespace {

// Looks on the root window for the property by which a window manager announces itself. Opens the
// display named by DISPLAY anew on each call, so startDisplay() has to come first.
bool hasWindowManager()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // A property that is not there still gives Success, with a count of 0, so the count decides.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &remaining, &data)
            == Success
        && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

// The window manager claims the display before its start-up is over, and a map request that
// reaches it meanwhile can be lost: the window would never show. A probe window, mapped again
// until the window manager takes it into a frame, says it serves map requests from now on.
bool windowManagerServesWindows()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // A window manager that draws frames makes its frame the parent of the window. Until then the
    // probe's parent is the root.
    const auto framed = [&] {
        Window rootReturn = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        const bool queried = XQueryTree(display, probe, &rootReturn, &parent, &children, &count);
        if (children)
            XFree(children);
        return queried && parent != root;
    };
    const QDeadlineTimer deadline(startLimitMs);
    bool served = false;
    while (!served && !deadline.hasExpired()) {
        // Mapping a mapped window does nothing, so the probe is unmapped first and each round
        // sends a new map request. A round then polls for 250 ms before the next try.
        XUnmapWindow(display, probe);
        XMapWindow(display, probe);
        // Xlib buffers requests; this sends them and waits until the server has handled them.
        XSync(display, False);
        const QDeadlineTimer attempt(250);
        while (!(served = framed()) && !attempt.hasExpired())
            QThread::msleep(10);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    XCloseDisplay(display);
    return served;
}

} // namespace

DesktopSession::DesktopSession(Parts parts)
{
    if (parts == Parts::kwinWayland) {
        // The compositor's own start needs the bus: its global shortcuts service lives there.
        m_bus = std::make_unique<DBusSession>();
        if (!m_bus->isValid())
            m_error = QStringLiteral("dbus-daemon: ") + m_bus->errorString();
        else if (startKWin() && startAccessibilityBus())
            startPortalBackends();
        return;
    }
    // With displayOnly the session ends here: no bus is made, and m_bus stays null.
    if (!startDisplay() || parts == Parts::displayOnly)
        return;
    m_bus = std::make_unique<DBusSession>();
    if (!m_bus->isValid()) {
        m_error = QStringLiteral("dbus-daemon: ") + m_bus->errorString();
        return;
    }
    if (startAccessibilityBus())
        startWindowManager();
}

// The launcher was only started, not waited for, so its name may appear on the bus some time
// later; this polls for it. The portal is waited for only while KWin runs, as the X11 route starts
// none.
bool DesktopSession::waitForAccessibilityBus()
{
    if (!isValid())
        return false;
    QDBusConnection bus = m_bus->connect(QStringLiteral("desktop-session-check"));
    if (!waitUntil([&] { return bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(); })) {
        m_error = QStringLiteral("at-spi-bus-launcher did not take org.a11y.Bus on the session bus");
        return false;
    }
    return m_kwin.state() == QProcess::NotRunning || waitForPortal(bus);
}

DesktopSession::~DesktopSession()
{
    // Clients end before the display servers they are connected to, so KWin and Xvfb come last.
    // The bus outlives them all: m_bus is a member, destroyed after this body.
    for (QProcess *process : {&m_portal, &m_portalKde, &m_permissionStore, &m_openbox, &m_atspi, &m_kwin, &m_xvfb}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000))
            process->kill();
        process->waitForFinished(3000);
    }
}

bool DesktopSession::startDisplay()
{
    // -displayfd 1: Xvfb picks a free display and says which on its standard output once it
    // accepts connections. -noreset: by default the server resets when its last client goes, as
    // the accessibility launcher's first connection does, and refuses connections meanwhile, so
    // the window manager starting then could not open the display.
    endWithTest(m_xvfb);
    m_xvfb.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-noreset")});
    if (!m_xvfb.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString();
        return false;
    }
    QByteArray number;
    // The wait also ends when Xvfb does, so a true result alone does not mean there is a number;
    // the newline is checked again below.
    const bool ready = waitUntil([&] {
        m_xvfb.waitForReadyRead(50);
        number += m_xvfb.readAllStandardOutput();
        return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
    });
    if (!ready || !number.contains('\n')) {
        m_error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return false;
    }
    // Xvfb writes the bare number: "99\n" becomes ":99".
    qputenv("DISPLAY", ":" + number.trimmed());
    // Toolkits that prefer Wayland would otherwise open their windows on the compositor of the
    // surrounding desktop.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "x11");
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool DesktopSession::startAccessibilityBus()
{
    m_atspi.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The launcher keeps IsEnabled in GSettings; no dconf answers on a private bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_atspi.setProcessEnvironment(environment);
    endWithTest(m_atspi);
    m_atspi.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    // Confirms only that the process runs; waitForAccessibilityBus() tells when it can be used.
    if (!m_atspi.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("at-spi-bus-launcher did not start: ") + m_atspi.errorString();
        return false;
    }
    return true;
}

bool DesktopSession::startWindowManager()
{
    // Now and then, with other desktops starting beside it, openbox ends at once (status 1, no
    // word why); a new one then takes the display.
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        m_openbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTest(m_openbox);
        m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // A program that cannot be started at all ends the attempts; only one that ran and then
        // failed is tried again.
        if (!m_openbox.waitForStarted(startLimitMs)) {
            m_error = QStringLiteral("openbox did not start: ") + m_openbox.errorString();
            return false;
        }
        // waitForFinished(0) lets the process notice its child's end without an event loop.
        bool ended = false;
        const bool managed = waitUntil([&] {
            // waitForFinished() reports the end once and gives false for a process that no longer
            // runs, so the result has to be kept over the polls.
            ended = ended || m_openbox.waitForFinished(0);
            return ended || hasWindowManager();
        }) && !ended;
        if (managed && windowManagerServesWindows()) {
            // Drops the reason an earlier attempt left, or a session that works would still carry
            // an error.
            m_error.clear();
            return true;
        }
        m_error = ended
            ? QStringLiteral("openbox ended with status %1 before it managed the display").arg(m_openbox.exitCode())
            : managed ? QStringLiteral("openbox took no window into a frame")
                      : QStringLiteral("openbox did not manage the display (no _NET_SUPPORTING_WM_CHECK)");
        qWarning("%s (attempt %d of %d)", qPrintable(m_error), attempt, attempts);
        // An openbox that still runs would hold the display against the next one. For one that has
        // ended, this does nothing.
        m_openbox.kill();
        m_openbox.waitForFinished(3000);
    }
    return false;
}

TestField::TestField(const QString &windowClass, const QString &terminalClass)
    : TestField(QStringLiteral(MURMELA_TESTFIELD_PATH),
        {QStringLiteral("--class"), windowClass, QStringLiteral("--terminal-class"), terminalClass})
{
}

// A failed start is not reported here: it shows in the first command, whose answer is then empty.
TestField::TestField(const QString &program, const QStringList &arguments, bool wayland)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes Qt offer its accessible elements even when no screen reader is announced.
    // NO_AT_BRIDGE, removed below, would keep GTK's off the accessibility bus.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), wayland ? QStringLiteral("wayland") : QStringLiteral("xcb"));
    environment.insert(QStringLiteral("GDK_BACKEND"), wayland ? QStringLiteral("wayland") : QStringLiteral("x11"));
    environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTest(m_process);
    m_process.start(program, arguments);
    m_process.waitForStarted(startLimitMs);
}

std::unique_ptr<TestField> TestField::gtk()
{
    return std::unique_ptr<TestField>(new TestField(QStringLiteral(MURMELA_GTKFIELD_PATH), QStringList()));
}

std::unique_ptr<TestField> TestField::onWayland(bool gtk)
{
    return std::unique_ptr<TestField>(gtk ? new TestField(QStringLiteral(MURMELA_GTKFIELD_PATH), QStringList(), true)
                                          : new TestField(QStringLiteral(MURMELA_TESTFIELD_PATH), QStringList(), true));
}

TestField::~TestField()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The end of its input is the program's signal to finish; it is killed if it still runs after
    // three seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

// Sends one line and returns the one line that answers it, or an empty string when the program
// ends or the wait runs out. The line must hold no newline of its own, or it would arrive as two
// requests and the answers would fall out of step.
QString TestField::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(startLimitMs);
    QByteArray answer;
    waitUntil([&] {
        // A line already in the buffer is looked for first, as waitForReadyRead() waits for new
        // data only.
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(50);
        return m_process.canReadLine() || m_process.state() == QProcess::NotRunning;
    });
    if (m_process.canReadLine())
        answer = m_process.readLine().trimmed();
    return QString::fromUtf8(answer);
}

bool TestField::show(const QString &which)
{
    return command(QStringLiteral("show ") + which) == QLatin1String("ready");
}

bool TestField::set(const QString &text, qint64 start, qint64 length)
{
    const QJsonObject fill {
        {QStringLiteral("text"), text}, {QStringLiteral("start"), start}, {QStringLiteral("length"), length}};
    // Compact JSON keeps the request on one line: a line break in the text travels as the two
    // characters \n.
    return command(QStringLiteral("set ") + QString::fromUtf8(QJsonDocument(fill).toJson(QJsonDocument::Compact)))
        == QLatin1String("ok");
}

bool TestField::copy(const QString &text, bool secret)
{
    const QJsonObject command {{QStringLiteral("text"), text}, {QStringLiteral("secret"), secret}};
    // Qualified because the local JSON object has the method's name and hides it.
    return TestField::command(
               QStringLiteral("copy ") + QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)))
        == QLatin1String("ok");
}

QString TestField::text()
{
    const QString answer = command(QStringLiteral("text"));
    if (!answer.startsWith(QLatin1String("text ")))
        return QString();
    // Skips the five characters of "text ": from text {"text":"hi"} the JSON part remains, which
    // gives hi. An empty field and an answer of another form both come back as an empty string.
    return QJsonDocument::fromJson(answer.mid(5).toUtf8()).object().value(QStringLiteral("text")).toString();
}

} // namespace murmela::test
