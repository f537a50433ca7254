#include "app/links/DesktopRegistration.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "base/AtomicFile.h"
#include "base/MurmelaLog.h"

namespace murmela::DesktopRegistration {

namespace {

// An Exec argument; quoted: inside quotes ", `, $ and \ are escaped, then the file format doubles
// every backslash and a field code's % is written %%.
QString execArgument(const QString &path)
{
    // Unquoted where the path allows it: simple openers (xdg-open's generic road) take the first
    // word of Exec as it stands.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%");
    if (std::none_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); }))
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

// The process's umask, read without changing it (umask(2) would, for every thread at once).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

// Each missing folder of `path` as 0755 less the umask, as a desktop expects of its own folders.
bool makeFolders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QString built;
    for (const QString &part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        built += u'/' + part;
        if (QFileInfo(built).isDir())
            continue;
        if (::mkdir(QFile::encodeName(built).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(absolute).isDir();
}

QString dataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

void runIfInstalled(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        MurmelaLog::info(QStringLiteral("Link handler: %1 not installed").arg(program));
        return;
    }
    QProcess::startDetached(path, arguments);
}

} // namespace

QString desktopEntry(const QString &executable)
{
    const QString exec = execArgument(executable);
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Murmela\n"
                                  "GenericName=Voice dictation\n"
                                  "Comment=Dictate into any application; notes, clipboard history, Mind and Self\n"
                                  "Exec=%1 %u\n"
                                  "Icon=murmela\n"
                                  "Terminal=false\n"
                                  "Categories=Utility;Accessibility;\n"
                                  "MimeType=x-scheme-handler/murmela;\n"
                                  "Actions=ask-self;compose;save-to-mind;\n")
                       .arg(exec);
    const std::pair<const char *, const char *> actions[] = {
        {"ask-self", "Ask Self about the selection"},
        {"compose", "Compose a reply to the selection"},
        {"save-to-mind", "Save the selection to Mind"},
    };
    for (const auto &[id, title] : actions) {
        text += QStringLiteral("\n[Desktop Action %1]\nName=%2\nExec=%3 --service %1\n")
                    .arg(QLatin1String(id), QLatin1String(title), exec);
    }
    return text;
}

QString userDesktopFilePath()
{
    return dataHome() + QStringLiteral("/applications/") + QLatin1String(desktopFileName);
}

namespace {

// Whether `path` holds exactly `bytes`.
bool holds(const QString &path, const QByteArray &bytes)
{
    QFile current(path);
    return current.open(QIODevice::ReadOnly) && current.readAll() == bytes;
}

// Writes `bytes` to `path` when it holds anything else: readable by the desktop, never writable
// by others whatever the umask allows.
bool writeShared(const QString &path, const QByteArray &bytes)
{
    if (holds(path, bytes))
        return true;
    if (!makeFolders(QFileInfo(path).absolutePath())
        || !AtomicFile::replace(path, bytes, int(0644 & ~currentUmask()))) {
        MurmelaLog::error(QStringLiteral("Desktop registration: could not write ") + path);
        return false;
    }
    return true;
}

QByteArray resource(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool installIcons()
{
    const QString theme = dataHome() + QStringLiteral("/icons/hicolor/");
    const QByteArray scalable = resource(QStringLiteral(":/icons/murmela.svg"));
    const QByteArray symbolic = resource(QStringLiteral(":/icons/murmela-symbolic.svg"));
    if (scalable.isEmpty() || symbolic.isEmpty())
        return false;
    const QString scalablePath = theme + QStringLiteral("scalable/apps/murmela.svg");
    const auto pngPath = [&theme](int size) { return theme + QStringLiteral("%1x%1/apps/murmela.png").arg(size); };
    // The drawings are of the scalable icon: while it is the one in place and every size is there,
    // a start draws none of them again (drawing and encoding them held the launch every start).
    const bool sameIcon = holds(scalablePath, scalable);
    const bool allDrawn = std::all_of(std::begin(iconSizes), std::end(iconSizes),
        [&pngPath](int size) { return QFileInfo(pngPath(size)).size() > 0; });
    bool written = (sameIcon || writeShared(scalablePath, scalable))
        && writeShared(theme + QStringLiteral("symbolic/apps/murmela-symbolic.svg"), symbolic);
    if (sameIcon && allDrawn)
        return written;
    QSvgRenderer renderer(scalable);
    for (const int size : iconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        written = writeShared(pngPath(size), png) && written;
    }
    return written;
}

bool registerForUser(const QString &executable)
{
    installIcons();
    const QString path = userDesktopFilePath();
    const QByteArray wanted = desktopEntry(executable).toUtf8();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == wanted)
        return true;
    current.close();
    if (!writeShared(path, wanted))
        return false;
    MurmelaLog::info(QStringLiteral("Link handler: registered ") + path);
    runIfInstalled(QStringLiteral("xdg-mime"),
        {QStringLiteral("default"), QLatin1String(desktopFileName), QStringLiteral("x-scheme-handler/murmela")});
    runIfInstalled(QStringLiteral("update-desktop-database"), {QFileInfo(path).absolutePath()});
    return true;
}

} // namespace murmela::DesktopRegistration
