/*
 * Builds the application's folder paths from the environment, creates folders on request and
 * confines relative paths to a base folder. The per-purpose functions append fixed names to home()
 * or to an XDG folder, and xdg() itself falls back to a folder below home(). Nothing is cached, so
 * two calls can differ if the environment changes in between.
 */
#include "base/Paths.h"

#include <sys/stat.h>

#include <cerrno>

#include <QDir>
#include <QFile>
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
QString failedRecordingsDir()
{
    return dataDir() + QStringLiteral("/failed-recordings");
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
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // Each missing folder is made 0700 (the XDG rule, and the data folders hold the user's text);
    // folders that exist keep their mode.
    qsizetype next = 0;
    // Walks the path from the top: for /a/b the prefixes are /a, then /a/b, where indexOf returns
    // -1, the whole path is taken and the loop ends after this pass.
    while (next >= 0) {
        next = absolute.indexOf(QLatin1Char('/'), next + 1);
        const QString prefix = next < 0 ? absolute : absolute.left(next);
        if (prefix.isEmpty() || QFileInfo(prefix).isDir())
            continue;
        // EEXIST is accepted because another process may create the folder between the check and
        // mkdir; the final isDir() still rejects a plain file of that name.
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

QString resolveInside(const QString &base, const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return {};
    const QString root = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + relative);
    // Compared after cleanPath has folded "..", and with the trailing slash: for base /data,
    // "../data2/x" becomes /data2/x, which starts with /data but not with /data/.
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
