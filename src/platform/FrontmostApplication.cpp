/*
 * Names the active application by matching its identifier against installed desktop files.
 * current() asks the workspace which application is in front, then looks in m_names; only a miss
 * makes desktopName() scan the directories, parsing files with readEntry(). m_mutex guards that
 * cache and stays held during the scan, so other callers wait for it.
 */
#include "platform/FrontmostApplication.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/ApplicationWorkspace.h"

namespace murmela {

namespace {

struct DesktopEntry
{
    QString name;
    QString wmClass;
};

DesktopEntry readEntry(const QString &path)
{
    DesktopEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Later groups can carry a Name of their own, so reading ends where the main group
            // does.
            if (inMain)
                break;
            inMain = line == QLatin1String("[Desktop Entry]");
        } else if (inMain && line.startsWith(QLatin1String("Name="))) {
            entry.name = line.mid(5).trimmed();
        } else if (inMain && line.startsWith(QLatin1String("StartupWMClass="))) {
            entry.wmClass = line.mid(15).trimmed();
        }
    }
    return entry;
}

} // namespace

FrontmostApplication::~FrontmostApplication() = default;

WorkspaceFrontmostApplication::WorkspaceFrontmostApplication(ApplicationWorkspace &workspace)
    : m_workspace(workspace)
{
}

std::optional<QString> WorkspaceFrontmostApplication::desktopName(
    const QString &appId, const QStringList &applicationDirs)
{
    if (appId.isEmpty())
        return std::nullopt;
    // The leading dot demands a whole last component: "editor" matches "org.example.Editor" but
    // not "myeditor".
    const QString suffix = u'.' + appId;
    for (const QString &dirPath : applicationDirs) {
        const QDir dir(dirPath);
        for (const QString &file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const QString base = file.chopped(8);
            const bool named
                = base.compare(appId, Qt::CaseInsensitive) == 0 || base.endsWith(suffix, Qt::CaseInsensitive);
            const DesktopEntry entry = readEntry(dir.filePath(file));
            // A matching entry without a name is passed over, and the search goes on through the
            // later files and directories.
            if ((named || entry.wmClass.compare(appId, Qt::CaseInsensitive) == 0) && !entry.name.isEmpty())
                return entry.name;
        }
    }
    return std::nullopt;
}

std::optional<SourceApplication> WorkspaceFrontmostApplication::current()
{
    const std::optional<RunningApplication> front = m_workspace.frontmost();
    if (!front || front->appId.isEmpty())
        return std::nullopt;
    SourceApplication source;
    source.bundle = front->appId;
    const QMutexLocker lock(&m_mutex);
    auto known = m_names.constFind(front->appId);
    if (known == m_names.constEnd()) {
        const QStringList dirs = QStandardPaths::locateAll(
            QStandardPaths::GenericDataLocation, QStringLiteral("applications"), QStandardPaths::LocateDirectory);
        // A failed lookup is cached too, so an application without a desktop file costs one scan,
        // and one installed later goes unnoticed by this object.
        known = m_names.insert(front->appId, desktopName(front->appId, dirs));
    }
    source.name = known->value_or(front->appId);
    return source;
}

} // namespace murmela
