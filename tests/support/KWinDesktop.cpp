// The Wayland parts of DesktopSession: KWin with Xwayland and the desktop portal on Plasma's backend.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "support/ChildProcess.h"
#include "support/DesktopSession.h"
#include "support/DesktopStartup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace murmela::test {

namespace {

// This name serves twice: KWin creates its socket under it in XDG_RUNTIME_DIR, and startKWin()
// then exports it as WAYLAND_DISPLAY, so both must stay the same string.
const QString kSocket = QStringLiteral("wayland-murmela");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalKde = QStringLiteral("org.freedesktop.impl.portal.desktop.kde");
const QString kPermissionStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kGlobalAccel = QStringLiteral("org.kde.kglobalaccel");

// The program a D-Bus service file starts for `name` (the bus starts none by itself).
QString serviceProgram(const QString &name)
{
    // locate() returns the first match in the data folders' order, the user's own folder before
    // the system's, and an empty string when no folder has the file.
    const QString file = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("dbus-1/services/%1.service").arg(name));
    if (file.isEmpty())
        return {};
    QSettings service(file, QSettings::IniFormat);
    // Only the program is kept: "/usr/libexec/portal -v" becomes "/usr/libexec/portal". A file
    // without an Exec line gives an empty string, which startPortalBackends() and waitForPortal()
    // report as not installed.
    return service.value(QStringLiteral("D-BUS Service/Exec")).toString().section(QLatin1Char(' '), 0, 0);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Builds a private folder tree, runs KWin in it, and only after KWin has reported its X display
// points this process's environment at the new desktop. The other services copy that environment
// when they start, so this has to succeed before them. On failure m_error says why.
bool DesktopSession::startKWin()
{
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty()) {
        m_error = QStringLiteral("kwin_wayland is not installed (Debian: kwin-wayland)");
        return false;
    }
    if (!m_runtime.isValid()) {
        m_error = QStringLiteral("no temporary folder for the Wayland desktop");
        return false;
    }
    const QDir root(m_runtime.path());
    const QString runtime = root.filePath(QStringLiteral("run"));
    for (const QString &folder :
        {QStringLiteral("run"), QStringLiteral("config"), QStringLiteral("cache"), QStringLiteral("data/applications")})
        root.mkpath(folder);
    // The XDG base directory rules want the runtime folder open to its owner alone (0700).
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Installed, kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that a container's bounding
    // set may lack, and the kernel then refuses to run it at all; a copy carries none.
    const QString kwin = root.filePath(QStringLiteral("kwin_wayland"));
    // QFile::copy keeps the permission bits, so the copy can be run. It does not overwrite, so a
    // second call with the same folder ends here.
    if (!QFile::copy(installed, kwin)) {
        m_error = QStringLiteral("kwin_wayland could not be copied to ") + kwin;
        return false;
    }
    // KWin hands its fake input and its screenshots only to a program a desktop file asks it for.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // Exec holds the resolved path of the running binary, because KWin compares it with the
    // executable of the program that asks.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Murmela test program\nNoDisplay=true\nExec="
        + QFile::encodeName(self)
        + "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"
          "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
    // KWin finds this entry because its XDG_DATA_HOME is the "data" folder. It must be on disk
    // before KWin starts and looks for it.
    if (!writeFile(root.filePath(QStringLiteral("data/applications/murmela-test-program.desktop")), entry)) {
        m_error = QStringLiteral("the desktop file for KWin's fake input could not be written");
        return false;
    }

    // Set in this process and before the copy below is taken, so that KWin creates its socket in
    // the same folder where later clients look for it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These folders go into KWin's environment alone: it neither reads nor changes the settings of
    // the user who runs the tests.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    // KWin is to be a display server of its own, so it learns nothing of the display the tests
    // were started on, nor of a Qt platform chosen for them, such as offscreen.
    for (const QString &name :
        {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
        environment.remove(name);
    m_kwin.setProcessEnvironment(environment);
    m_kwin.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTest(m_kwin);
    // KWin starts its session's programs once Wayland and Xwayland both serve: this one says so, and
    // on which X display.
    const QString displayFile = QDir(runtime).filePath(QStringLiteral("xwayland-display"));
    // The last argument is the session program. It writes to a ".new" file and renames it, and a
    // rename is atomic, so once displayFile exists its content is complete, for example ":1" and a
    // line end.
    m_kwin.start(kwin,
        {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--no-lockscreen"),
            QStringLiteral("--socket"), kSocket, QStringLiteral("--width"), QStringLiteral("1280"),
            QStringLiteral("--height"), QStringLiteral("800"),
            QStringLiteral("sh -c 'echo \"$DISPLAY\" > \"%1.new\" && mv \"%1.new\" \"%1\"'").arg(displayFile)});
    if (!m_kwin.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("kwin_wayland did not start: ") + m_kwin.errorString();
        return false;
    }
    // Software rendering on a loaded machine: its start takes longer than the other services'.
    const bool ready = waitUntil(
        [&] { return QFileInfo::exists(displayFile) || m_kwin.state() == QProcess::NotRunning; }, 4 * startLimitMs);
    QFile file(displayFile);
    // A timeout, an early end of KWin and a blank file all give an empty display and share the
    // error branch below, where KWin's state picks the message.
    const QByteArray display = ready && file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    if (display.isEmpty()) {
        m_error = m_kwin.state() == QProcess::NotRunning
            ? QStringLiteral("kwin_wayland ended with status %1 during its start").arg(m_kwin.exitCode())
            : QStringLiteral("kwin_wayland started no session program (no Xwayland display)");
        return false;
    }
    // From here on, processes started with this environment, and Wayland or X connections opened
    // by this one, go to the new KWin.
    qputenv("WAYLAND_DISPLAY", kSocket.toUtf8());
    qputenv("DISPLAY", display);
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    return true;
}

// Starts the permission store and Plasma's backend directly, since the bus does not. Both programs
// are looked up first, so nothing is started when one of them is missing. waitForPortal() later
// waits for their names.
bool DesktopSession::startPortalBackends()
{
    const QString store = serviceProgram(kPermissionStore);
    const QString kde = serviceProgram(kPortalKde);
    if (store.isEmpty() || kde.isEmpty()) {
        m_error = QStringLiteral("the desktop portal's services are not installed (Debian: xdg-desktop-portal, "
                                 "xdg-desktop-portal-kde)");
        return false;
    }
    // An xdg-open of our own first in the backends' path, which notes every URL they open for the
    // user (Plasma's shortcut settings, say) instead of opening it.
    const QDir programs(QDir(m_runtime.path()).filePath(QStringLiteral("programs")));
    // The script appends its arguments as one line per call, which openedUrls() splits again.
    // arg() replaces only %1 here; the %s is left for the shell's printf.
    QFile opener(programs.filePath(QStringLiteral("xdg-open")));
    if (!programs.mkpath(QStringLiteral(".")) || !opener.open(QIODevice::WriteOnly)
        || opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(openedUrlsPath()).toUtf8()) < 0
        || !opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        m_error = QStringLiteral("could not write the noting xdg-open in ") + programs.path();
        return false;
    }
    // The script is still in QFile's buffer until it is closed, and Linux refuses to execute a
    // file that is open for writing. Both must be settled before a backend can call it.
    opener.close();
    // The first failure ends the loop, with m_error already set by startProcess().
    for (auto [process, program] : {std::pair {&m_permissionStore, store}, std::pair {&m_portalKde, kde}})
        if (!startProcess(*process, program))
            return false;
    return true;
}

// Shared by the first start and by restartPortalBackend(). The environment is read anew at each
// call, so it holds the displays that startKWin() exported.
bool DesktopSession::startProcess(QProcess &process, const QString &program)
{
    const QDir programs(QDir(m_runtime.path()).filePath(QStringLiteral("programs")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // The folder of the noting xdg-open comes first, so a backend that looks up xdg-open in PATH
    // finds that one before the system's.
    environment.insert(
        QStringLiteral("PATH"), programs.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTest(process);
    process.start(program, QStringList());
    if (!process.waitForStarted(startLimitMs)) {
        m_error = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    return true;
}

// Kills Plasma's backend, runs `whileGone` while its name is off the bus, then starts it again and
// waits for the name. When `whileGone` returns false the backend stays stopped.
bool DesktopSession::restartPortalBackend(const std::function<bool()> &whileGone)
{
    if (m_portalKde.state() != QProcess::Running)
        return false;
    QDBusConnection bus = m_bus->connect(QStringLiteral("desktop-session-check"));
    m_portalKde.kill();
    m_portalKde.waitForFinished(startLimitMs);
    // The bus may notice the lost connection a little after the process is gone. Without this wait
    // the check at the end could see the old owner's name and report the new backend ready too
    // early.
    if (!waitUntil([&] { return !bus.interface()->isServiceRegistered(kPortalKde).value(); }))
        return false;
    // An empty function is skipped, which makes this a plain restart.
    if (whileGone && !whileGone())
        return false;
    // QProcess keeps the program of its last start, so the service file need not be looked up
    // again.
    return startProcess(m_portalKde, m_portalKde.program())
        && waitUntil([&] { return bus.interface()->isServiceRegistered(kPortalKde).value(); });
}

// Ends the running portal and leaves its name to service activation, so that the next call to it
// can start a new one. The environment and the service are in place before the kill; otherwise a
// call made right after it could find nothing to start.
bool DesktopSession::killPortal()
{
    QDBusConnection bus = m_bus->connect(QStringLiteral("desktop-session-check"));
    // The one started here, or the one the bus started since.
    qint64 pid = m_portal.state() == QProcess::Running ? m_portal.processId() : 0;
    if (pid == 0) {
        // Without an owner of the name the bus answers with an error, which becomes 0 and ends the
        // method below.
        const QDBusReply<uint> owner = bus.interface()->servicePid(kPortal);
        pid = owner.isValid() ? owner.value() : 0;
    }
    if (pid <= 0)
        return false;
    // Started by the bus from now on, in the desktop's environment (the bus began before it).
    QMap<QString, QString> environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XDG_SESSION_TYPE"),
             QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("DISPLAY"), QStringLiteral("XDG_RUNTIME_DIR"),
             QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("HOME"), QStringLiteral("PATH")})
        if (own.contains(name))
            environment.insert(name, own.value(name));
    QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("UpdateActivationEnvironment"));
    // Qt can send a string map as a D-Bus argument only after its type is registered.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    update << QVariant::fromValue(environment);
    // Nothing has been killed yet, so a failure of either step leaves the old portal running.
    if (bus.call(update, QDBus::Block, startLimitMs).type() != QDBusMessage::ReplyMessage
        || !m_bus->addActivatableService(kPortal, {serviceProgram(kPortal)}))
        return false;
    // A portal started by this object is killed through its QProcess, which also reaps it and
    // updates its state. One started by the bus is not our child, so only a signal to its pid is
    // possible.
    if (m_portal.state() == QProcess::Running) {
        m_portal.kill();
        m_portal.waitForFinished(startLimitMs);
    } else if (::kill(pid_t(pid), SIGKILL) != 0) {
        return false;
    }
    return waitUntil([&] { return !bus.interface()->isServiceRegistered(kPortal).value(); });
}

// Waits for the names the portal depends on, starts the portal, and returns once it answers.
// startPortalBackends() must have run before, as it starts the first two of these names; the third
// is only waited for.
bool DesktopSession::waitForPortal(QDBusConnection &bus)
{
    // The portal finds its backends by name, and without service activation they must be there first.
    for (const QString &name : {kPermissionStore, kPortalKde, kGlobalAccel}) {
        if (!waitUntil([&] { return bus.interface()->isServiceRegistered(name).value(); })) {
            m_error = name + QStringLiteral(" did not appear on the session bus");
            return false;
        }
    }
    const QString portal = serviceProgram(kPortal);
    if (portal.isEmpty()) {
        m_error = QStringLiteral("xdg-desktop-portal is not installed");
        return false;
    }
    // No environment is set, so the portal inherits this process's own. It needs the
    // XDG_CURRENT_DESKTOP=KDE from startKWin() to choose Plasma's backend.
    m_portal.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTest(m_portal);
    m_portal.start(portal, QStringList());
    if (!m_portal.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("xdg-desktop-portal did not start: ") + m_portal.errorString();
        return false;
    }
    // The portal takes its name before it exports every interface: ready once GlobalShortcuts answers.
    const bool answers = waitUntil([&] {
        // Reading the interface's version property changes nothing, so it can be repeated. An
        // error reply, or none within 1000 ms, counts as not ready and the loop asks again.
        QDBusMessage get = QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.portal.GlobalShortcuts") << QStringLiteral("version");
        return bus.call(get, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
    });
    if (!answers) {
        m_error = QStringLiteral("the desktop portal offers no GlobalShortcuts");
        return false;
    }
    return true;
}

QString DesktopSession::openedUrlsPath() const
{
    return QDir(m_runtime.path()).filePath(QStringLiteral("opened-urls"));
}

// A missing file means that no URL was opened yet and gives an empty list. Each line ends with a
// line break, so "a\nb\n" gives two entries and the empty rest is skipped.
QStringList DesktopSession::openedUrls() const
{
    QFile file(openedUrlsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Asks KWin for the whole workspace and collects the pixels from a pipe. On failure the image is
// null and `error`, when given, holds the reason.
QImage DesktopSession::captureScreen(QString *error) const
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QImage();
    };
    if (m_kwin.state() != QProcess::Running)
        return fail(QStringLiteral("no KWin runs on this desktop"));
    int ends[2];
    // Only our end waits for nothing: KWin's writes to its end block while the pipe is full.
    if (::pipe2(ends, O_CLOEXEC) != 0 || ::fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0)
        return fail(QStringLiteral("no pipe for the screenshot"));
    // QDBusUnixFileDescriptor duplicates the descriptor it is given, so our own writing end can be
    // closed at once.
    const QDBusUnixFileDescriptor writing(ends[1]);
    ::close(ends[1]);
    QDBusMessage call
        = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
    call << QVariantMap {{QStringLiteral("include-cursor"), false}} << QVariant::fromValue(writing);
    // Asynchronous, because the pipe has to be emptied while the call is under way: an image is
    // far larger than a pipe, and a full one blocks KWin's writes.
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 30000);
    // KWin answers with the image's size and writes its pixels into the pipe, from a thread of its
    // own: read until that much came (the call keeps a copy of the writing end, so no end of file).
    QByteArray data;
    // -1 means that the reply, and with it the image's size, is not known yet.
    qsizetype wanted = -1;
    QVariantMap results;
    const bool read = waitUntil([&] {
        QCoreApplication::processEvents();
        char chunk[65536];
        // Takes everything the pipe holds now. An empty pipe makes read() return -1 instead of
        // waiting, which ends the loop until the next round.
        for (ssize_t got = 0; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;)
            data.append(chunk, got);
        if (wanted < 0 && pending.isFinished()) {
            const QDBusPendingReply<QVariantMap> reply = pending;
            if (reply.isError())
                return true;
            results = reply.value();
            // Rows may be padded, so the size comes from the stride and not from the width: a
            // stride of 5120 and a height of 800 make 4096000 bytes.
            wanted = qsizetype(results.value(QStringLiteral("stride")).toInt())
                * results.value(QStringLiteral("height")).toInt();
        }
        // Reply and pixels arrive independently, so both are required: bytes without a reply have
        // no known size, and a reply may come before the last bytes.
        return pending.isFinished() && (QDBusPendingReply<QVariantMap>(pending).isError() || data.size() >= wanted);
    });
    ::close(ends[0]);
    if (const QDBusPendingReply<QVariantMap> reply = pending; reply.isError())
        return fail(QStringLiteral("KWin took no screenshot: ") + reply.error().message());
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    // QImage cannot tell how long the buffer is, so too few bytes must be refused here, before it
    // reads rows beyond their end.
    if (!read || width <= 0 || height <= 0 || data.size() < qsizetype(stride) * height)
        return fail(QStringLiteral("KWin's screenshot is %1 bytes for %2x%3").arg(data.size()).arg(width).arg(height));
    // This constructor only refers to `data`, which is gone after the return; copy() gives the
    // image pixels of its own.
    return QImage(reinterpret_cast<const uchar *>(data.constData()), width, height, stride, format).copy();
}

} // namespace murmela::test
