/*
 * Opens the sound input settings of the running desktop by starting an external program. An
 * ordered table pairs desktop names with programs. commandFor() walks it from the top and returns
 * the first row that fits the desktop and whose program is on PATH; openInputSettings() passes it
 * the desktops from the environment and starts the result detached.
 */
#include "platform/linux/DesktopSoundSettings.h"

#include <QProcess>
#include <QStandardPaths>

#include "base/MurmelaLog.h"

namespace murmela {

namespace {

struct Candidate
{
    QLatin1String desktop; // empty: any desktop
    QLatin1String program;
    QStringList arguments;
};

const QList<Candidate> &candidates()
{
    // Order is priority: rows for a named desktop come before those for any desktop, which serve
    // as the fallback.
    static const QList<Candidate> list = {
        {QLatin1String("GNOME"), QLatin1String("gnome-control-center"), {QStringLiteral("sound")}},
        {QLatin1String("Unity"), QLatin1String("gnome-control-center"), {QStringLiteral("sound")}},
        {QLatin1String("KDE"), QLatin1String("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
        {QLatin1String("KDE"), QLatin1String("systemsettings5"), {QStringLiteral("kcm_pulseaudio")}},
        {QLatin1String("X-Cinnamon"), QLatin1String("cinnamon-settings"), {QStringLiteral("sound")}},
        {QLatin1String("MATE"), QLatin1String("mate-volume-control"), {}},
        // The mixers open on their input devices tab.
        {QLatin1String(), QLatin1String("pavucontrol"), {QStringLiteral("--tab=4")}},
        {QLatin1String(), QLatin1String("pavucontrol-qt"), {QStringLiteral("--tab=4")}},
        {QLatin1String(), QLatin1String("gnome-control-center"), {QStringLiteral("sound")}},
    };
    return list;
}

} // namespace

DesktopSoundSettings::Command DesktopSoundSettings::commandFor(const QStringList &currentDesktops)
{
    for (const Candidate &candidate : candidates()) {
        // For "ubuntu:GNOME" the GNOME row fits; if gnome-control-center is not installed, the
        // Unity, KDE, Cinnamon and MATE rows are skipped and pavucontrol is tried next.
        if (!candidate.desktop.isEmpty() && !currentDesktops.contains(candidate.desktop, Qt::CaseInsensitive))
            continue;
        const QString path = QStandardPaths::findExecutable(candidate.program);
        if (!path.isEmpty())
            return {path, candidate.arguments};
    }
    return {};
}

bool DesktopSoundSettings::openInputSettings()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const Command command = commandFor(desktops);
    if (command.program.isEmpty()) {
        MurmelaLog::info(QStringLiteral("No sound settings found to open"));
        return false;
    }
    // True means only that the program started; its later exit goes unnoticed.
    return QProcess::startDetached(command.program, command.arguments);
}

} // namespace murmela
