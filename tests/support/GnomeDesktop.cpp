#include "support/GnomeDesktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "support/ChildProcess.h"
#include "support/DesktopStartup.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace murmela::test {

namespace {

const QString kSocket = QStringLiteral("wayland-murmela-gnome");
const QString kBusName = QStringLiteral("murmela-test-gnome");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kLibexec = QStringLiteral("/usr/libexec/");

// As waitUntil(), answering the calls made to this process meanwhile (the stand-in notification
// server's) so that no caller waits on it.
template <typename Ready> bool waitAnswering(Ready ready)
{
    const QDeadlineTimer deadline(startLimitMs);
    while (!deadline.hasExpired()) {
        if (ready())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return ready();
}

// In a GNOME session under systemd, ibus-daemon is a unit of its own; elsewhere the shell spawns it,
// with a JavaScript callback run in the forked child. When another of the shell's threads holds
// GLib's type lock at that fork, the child waits on the lock for good and the shell with it,
// reading the child's report pipe: it serves no Wayland client again, and GNOME's portal backend,
// which opens the display as it starts, never takes its name. This desktop has no input method:
// an extension of its own drops the spawn before the shell's main loop first runs (extensions are
// enabled as the shell starts, the spawn waits for a reply).
const QByteArray kExtension = QByteArrayLiteral("murmela-test@murmela");

// Writes the shell's settings (a key file, none of the machine's user's) and its extension under
// `root`; the file that could not be written, else empty.
QString writeShellSettings(const QDir &root)
{
    const QString extension = QStringLiteral("shell-data/gnome-shell/extensions/") + QString::fromLatin1(kExtension);
    const std::pair<QString, QByteArray> files[]
        = {{QStringLiteral("shell-config/glib-2.0/settings/keyfile"),
               "[org/gnome/shell]\nenabled-extensions=['" + kExtension + "']\n"},
            {extension + QStringLiteral("/metadata.json"),
                "{\"uuid\": \"" + kExtension
                    + "\", \"name\": \"Murmela test desktop\", \"description\": \"No input method daemon\", "
                      "\"shell-version\": [\"43\"]}\n"},
            {extension + QStringLiteral("/extension.js"),
                // As on a person's desktop: no overview over the windows after the start, and a
                // Wayland window that opens takes the focus.
                QByteArrayLiteral("const {getIBusManager} = imports.misc.ibusManager;\n"
                                  "const Main = imports.ui.main;\n"
                                  "const {Meta} = imports.gi;\n"
                                  "function init() {}\n"
                                  "function enable() {\n"
                                  "    getIBusManager()._spawn = () => {};\n"
                                  "    Main.layoutManager.connect('startup-complete', () => Main.overview.hide());\n"
                                  "    global.display.connect('window-created', (display, window) => {\n"
                                  "        if (window.get_client_type() !== Meta.WindowClientType.WAYLAND)\n"
                                  "            return;\n"
                                  "        const id = window.connect('shown', () => {\n"
                                  "            window.disconnect(id);\n"
                                  "            window.activate(global.get_current_time());\n"
                                  "        });\n"
                                  "    });\n"
                                  "}\n"
                                  "function disable() {}\n")}};
    for (const auto &[path, content] : files) {
        QFile file(root.filePath(path));
        if (!root.mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(content) != content.size())
            return file.fileName();
    }
    return {};
}

} // namespace

GnomeDesktop::GnomeDesktop()
    : m_notices({QStringLiteral("body"), QStringLiteral("actions")})
{
    if (!m_root.isValid() || !m_systemBus.isValid() || !m_sessionBus.isValid()) {
        m_error = QStringLiteral("no temporary folder or bus for the GNOME desktop: ") + m_systemBus.errorString()
            + m_sessionBus.errorString();
        return;
    }
    const QDir root(m_root.path());
    root.mkpath(QStringLiteral("run"));
    QFile::setPermissions(
        root.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment = {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus.address()},
        {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBus.address()},
        {QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run"))},
        {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")},
        {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")}};
    // Before the shell, which would take the name if it showed notices.
    if (!m_notices.registerOn(m_sessionBus.connect(kBusName))) {
        m_error = QStringLiteral("the stand-in notification server could not take its name on GNOME's bus");
        return;
    }
    if (startShell() && startPortal())
        addKeyboard();
}

GnomeDesktop::~GnomeDesktop()
{
    for (QProcess *process : {&m_portal, &m_portalGnome, &m_permissionStore, &m_shell})
        endChild(*process, 5000);
    if (m_readySocket >= 0)
        ::close(m_readySocket);
}

QProcessEnvironment GnomeDesktop::processEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
             QStringLiteral("XAUTHORITY"), QStringLiteral("QT_QPA_PLATFORM")})
        environment.remove(name);
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    // The desktop's own programs stay off any accessibility bus: only murmela is looked at there.
    environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    return environment;
}

bool GnomeDesktop::waitForName(const QString &name, const QProcess &process)
{
    QDBusConnection bus = m_sessionBus.connect(kBusName);
    QElapsedTimer waited;
    waited.start();
    if (waitAnswering([&] {
            return bus.interface()->isServiceRegistered(name).value() || process.state() == QProcess::NotRunning;
        })
        && process.state() != QProcess::NotRunning)
        return true;
    m_error = name + QStringLiteral(" did not appear on GNOME's bus")
        + (process.state() == QProcess::NotRunning
                ? QStringLiteral(": its program ended (exit code %1)").arg(process.exitCode())
                : QStringLiteral(" in %1 ms, its program still running").arg(waited.elapsed()));
    return false;
}

bool GnomeDesktop::startShell()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-shell")).isEmpty()) {
        m_error = QStringLiteral("gnome-shell is not installed (Debian: gnome-shell)");
        return false;
    }
    // The shell says READY=1 to systemd from its main loop once its interface is built. It takes
    // its bus name and starts Xwayland long before that, and until then answers no Wayland client:
    // the portal's backend, which opens the display first, would spend its own start waiting on it.
    const QByteArray readyPath = QFile::encodeName(QDir(m_root.path()).filePath(QStringLiteral("shell-ready")));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    m_readySocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_readySocket < 0 || readyPath.size() >= qsizetype(sizeof address.sun_path)) {
        m_error = QStringLiteral("no socket for gnome-shell to say it is ready on");
        return false;
    }
    std::copy(readyPath.cbegin(), readyPath.cend(), address.sun_path);
    if (::bind(m_readySocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        m_error
            = QStringLiteral("no socket for gnome-shell to say it is ready on: ") + QString::fromLocal8Bit(readyPath);
        return false;
    }
    const QDir root(m_root.path());
    if (const QString written = writeShellSettings(root); !written.isEmpty()) {
        m_error = QStringLiteral("gnome-shell's settings could not be written to ") + written;
        return false;
    }
    QProcessEnvironment environment = processEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("shell-config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("shell-data")));
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), QFile::decodeName(readyPath));
    m_shell.setProcessEnvironment(environment);
    m_shell.setProcessChannelMode(QProcess::MergedChannels);
    endWithTest(m_shell);
    m_shell.start(QStringLiteral("gnome-shell"),
        {QStringLiteral("--headless"), QStringLiteral("--virtual-monitor"), QStringLiteral("1280x800"),
            QStringLiteral("--wayland-display"), kSocket});
    if (!m_shell.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("gnome-shell did not start: ") + m_shell.errorString();
        return false;
    }
    // Mutter names the X display of its Xwayland as it starts, and the key to it is in the runtime
    // folder.
    static const QRegularExpression named(QStringLiteral("Using public X11 display (:\\d+)"));
    QRegularExpressionMatch display;
    waitAnswering([&] {
        m_shell.waitForReadyRead(50);
        m_shellOutput += m_shell.readAll();
        display = named.match(QString::fromLocal8Bit(m_shellOutput));
        return display.hasMatch() || m_shell.state() == QProcess::NotRunning;
    });
    const QDir runtime(m_environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
    const QStringList keys = runtime.entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
    if (!display.hasMatch() || keys.isEmpty()) {
        m_error = QStringLiteral("gnome-shell --headless started no Xwayland; it said:\n")
            + QString::fromLocal8Bit(m_shellOutput);
        return false;
    }
    m_environment.insert(QStringLiteral("DISPLAY"), display.captured(1));
    m_environment.insert(QStringLiteral("XAUTHORITY"), runtime.filePath(keys.first()));
    m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
    QElapsedTimer waited;
    waited.start();
    bool ready = false;
    waitAnswering([&] {
        char message[1024];
        for (ssize_t size; (size = ::recv(m_readySocket, message, sizeof message, 0)) > 0;)
            ready = ready || QByteArray(message, size).split('\n').contains("READY=1");
        m_shellOutput += m_shell.readAll();
        return ready || m_shell.state() == QProcess::NotRunning;
    });
    if (!ready || m_shell.state() == QProcess::NotRunning) {
        m_error
            = (m_shell.state() == QProcess::NotRunning
                      ? QStringLiteral("gnome-shell ended (exit code %1) before it was ready").arg(m_shell.exitCode())
                      : QStringLiteral("gnome-shell was not ready in %1 ms").arg(waited.elapsed()))
            + QStringLiteral("; it said:\n") + QString::fromLocal8Bit(m_shellOutput + m_shell.readAll());
        return false;
    }
    // The extension keeps the shell from hanging (see kExtension): a shell that did not enable it
    // (another version, whose insides differ) fails here with its reason, not later by chance.
    QDBusMessage info
        = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
    info << QString::fromLatin1(kExtension);
    const QDBusPendingReply<QVariantMap> extension = m_sessionBus.connect(kBusName).asyncCall(info, startLimitMs);
    waitAnswering([&] { return extension.isFinished(); });
    // The shell's extension states: 1 is enabled.
    const QVariantMap state = extension.isValid() ? extension.value() : QVariantMap();
    if (state.value(QStringLiteral("state")).toDouble() != 1.0) {
        m_error = QStringLiteral("gnome-shell did not enable the test desktop's extension (state %1): %2")
                      .arg(state.value(QStringLiteral("state")).toDouble())
                      .arg(extension.isError() ? extension.error().message()
                                               : state.value(QStringLiteral("error")).toString());
        return false;
    }
    return true;
}

bool GnomeDesktop::addKeyboard()
{
    // A remote desktop session of the shell's own; its virtual keyboard joins the seat at its first key.
    const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    QDBusConnection bus = m_sessionBus.connect(kBusName);
    QDBusPendingReply<QDBusObjectPath> created = bus.asyncCall(QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service, QStringLiteral("CreateSession")));
    waitAnswering([&] { return created.isFinished(); });
    if (!created.isValid()) {
        m_error = QStringLiteral("no remote desktop session for a keyboard: ") + created.error().message();
        return false;
    }
    const QString session = created.value().path();
    const auto call = [&](const QString &method, const QVariantList &arguments) {
        QDBusMessage message
            = QDBusMessage::createMethodCall(service, session, service + QStringLiteral(".Session"), method);
        message.setArguments(arguments);
        QDBusPendingReply<> reply = bus.asyncCall(message);
        waitAnswering([&] { return reply.isFinished(); });
        if (reply.isError())
            m_error = QStringLiteral("the keyboard's %1 failed: %2").arg(method, reply.error().message());
        return !reply.isError();
    };
    // Shift (evdev 42), pressed and let go.
    return call(QStringLiteral("Start"), {}) && call(QStringLiteral("NotifyKeyboardKeycode"), {42u, true})
        && call(QStringLiteral("NotifyKeyboardKeycode"), {42u, false});
}

QString GnomeDesktop::waylandClipboard() const
{
    // wl-paste reads the clipboard once its window has the keyboard focus, which the slow
    // software-drawn shell may give only after many seconds.
    QProcess paste;
    QProcessEnvironment environment = processEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    paste.setProcessEnvironment(environment);
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!paste.waitForFinished(4 * startLimitMs)) {
        endChild(paste, 5000);
        return QStringLiteral("(wl-paste did not finish)");
    }
    return paste.exitCode() == 0 ? QString::fromUtf8(paste.readAllStandardOutput())
                                 : QStringLiteral("(wl-paste: %1)").arg(QString::fromUtf8(paste.readAll()).trimmed());
}

bool GnomeDesktop::startPortal()
{
    const QString store = kLibexec + QStringLiteral("xdg-permission-store");
    const QString gnome = kLibexec + QStringLiteral("xdg-desktop-portal-gnome");
    const QString portal = kLibexec + QStringLiteral("xdg-desktop-portal");
    const QString description = QStringLiteral("/usr/share/xdg-desktop-portal/portals/gnome.portal");
    if (!QFile::exists(gnome) || !QFile::exists(description)) {
        m_error = QStringLiteral("GNOME's portal backend is not installed (Debian: xdg-desktop-portal-gnome)");
        return false;
    }
    // GNOME's backend alone, as on a GNOME desktop: the portal would otherwise take Plasma's, where
    // installed, for the GlobalShortcuts GNOME 43 lacks.
    const QDir root(m_root.path());
    root.mkpath(QStringLiteral("portals"));
    QFile::copy(description, root.filePath(QStringLiteral("portals/gnome.portal")));
    QProcessEnvironment environment = processEnvironment();
    environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), root.filePath(QStringLiteral("portals")));
    const std::pair<QProcess *, QString> parts[]
        = {{&m_permissionStore, QStringLiteral("org.freedesktop.impl.portal.PermissionStore")},
            {&m_portalGnome, QStringLiteral("org.freedesktop.impl.portal.desktop.gnome")}, {&m_portal, kPortal}};
    const QString programs[] = {store, gnome, portal};
    for (int i = 0; i < 3; ++i) {
        QProcess &process = *parts[i].first;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        endWithTest(process);
        process.start(programs[i], QStringList());
        // Without service activation the portal finds its backends only when they are there first.
        if (!process.waitForStarted(startLimitMs) || !waitForName(parts[i].second, process))
            return false;
    }
    // The portal takes its name before it exports its interfaces: ready once it answers for
    // GNOME's backend.
    QDBusConnection bus = m_sessionBus.connect(kBusName);
    const bool answers = waitAnswering([&] {
        QDBusMessage get = QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.portal.RemoteDesktop") << QStringLiteral("version");
        return bus.call(get, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
    });
    if (!answers)
        m_error = QStringLiteral("the desktop portal on GNOME's bus does not answer");
    return answers;
}

} // namespace murmela::test
