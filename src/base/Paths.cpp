#include "base/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace murmela::Paths {

namespace {

QString xdg(const char *variable, const char *fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(home() + QLatin1Char('/') + QLatin1String(fallbackBelowHome));
}

} // namespace

QString home()
{
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::homePath() : QDir::cleanPath(value);
}

QString dataDir()
{
    return home() + QStringLiteral("/.murmela");
}
QString logDir()
{
    return xdg("XDG_STATE_HOME", ".local/state") + QStringLiteral("/Murmela");
}
QString appSupportDir()
{
    return xdg("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Murmela");
}
QString cacheDir()
{
    return xdg("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Murmela");
}
QString xdgConfigHome()
{
    return xdg("XDG_CONFIG_HOME", ".config");
}
QString configDir()
{
    return xdgConfigHome() + QStringLiteral("/Murmela");
}
QString userDefaultsFile()
{
    return configDir() + QStringLiteral("/defaults.json");
}

bool ensureDir(const QString &path)
{
    return QDir().mkpath(path);
}

bool ensurePrivateDir(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(QFileInfo(path).absolutePath())
        && (QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir());
}

QString resolveInside(const QString &base, const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return {};
    const QString root = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + relative);
    if (!joined.startsWith(root + QLatin1Char('/')))
        return {};
    // A link inside the folder may still point out of it.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QFileInfo target(joined);
    if (target.exists() && !canonicalRoot.isEmpty()
        && !target.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
        return {};
    return joined;
}

} // namespace murmela::Paths
