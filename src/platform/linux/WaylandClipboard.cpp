#include "platform/linux/WaylandClipboard.h"

#include <algorithm>
#include <atomic>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "base/MurmelaLog.h"

namespace murmela::WaylandClipboard {

namespace {

std::atomic<bool> g_lastWriteReached {false};

// wl-copy returns once the compositor holds the selection (a child of its own serves it).
constexpr int kWaitMs = 2000;

QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
}

bool run(const QStringList &arguments, const QByteArray &input)
{
    const QString executable = program();
    if (executable.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(executable, arguments);
    if (!process.waitForStarted(kWaitMs))
        return false;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished(kWaitMs);
        MurmelaLog::error(QStringLiteral("Wayland clipboard: wl-copy did not finish"));
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool sharedWithXwayland()
{
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return false;
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return std::any_of(desktops.cbegin(), desktops.cend(),
        [](const QString &desktop) { return desktop.compare(u"GNOME", Qt::CaseInsensitive) == 0; });
}

bool available()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !sharedWithXwayland() && !program().isEmpty();
}

bool copy(const QString &text)
{
    const bool reached = run({QStringLiteral("--type"), QStringLiteral("text/plain;charset=utf-8")}, text.toUtf8());
    g_lastWriteReached = reached;
    return reached;
}

bool reachesWaylandApplications()
{
    return !qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || sharedWithXwayland() || g_lastWriteReached.load();
}

bool clear()
{
    return run({QStringLiteral("--clear")}, {});
}

} // namespace murmela::WaylandClipboard
