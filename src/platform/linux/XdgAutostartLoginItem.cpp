/*
 * Keeps login start as one desktop-entry file, whose presence and two switch keys are the whole
 * state. Nothing is cached: status() reads the file again at each call. registerApp() writes a
 * complete new entry, so a switch-off left in the old one does not survive it, and unregisterApp()
 * deletes the file. Both report failure by throwing an Error with a number from 1 to 4, while
 * status() answers without one.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Paths.h"

namespace murmela {

namespace {

const QString kLoginItemDomain = QStringLiteral("LaunchAtLogin");

// The program as one quoted Exec argument, then escaped as a desktop-entry string value.
QString execArgument(const QString &program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Must follow the loop: a reader first undoes the string escaping, then the quoting. A $
    // becomes \$ in the loop and \\$ here; a single backslash ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A lone % would begin a field code such as %f.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isFalse(const QString &value)
{
    return value.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}
bool isTrue(const QString &value)
{
    return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable)
    : m_executable(std::move(executable))
{
}

QString XdgAutostartLoginItem::entryPath()
{
    return Paths::xdgConfigHome() + QStringLiteral("/autostart/murmela.desktop");
}

LoginItemService::Status XdgAutostartLoginItem::status() const
{
    // An entry that cannot be opened counts the same as a missing one.
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Status::notRegistered;
    // Only the main group counts; desktop actions may repeat the same keys.
    bool inMainGroup = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Lines without "=" or with nothing before it, such as blank ones, are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1);
        if (key == QLatin1String("Hidden") && isTrue(value))
            return Status::notRegistered;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && isFalse(value))
            return Status::notRegistered;
    }
    // Neither key has to be present: an entry without them is enabled.
    return Status::enabled;
}

void XdgAutostartLoginItem::registerApp()
{
    const QString program = m_executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_executable;
    if (program.isEmpty() || !QFileInfo(program).isAbsolute())
        throw Error(kLoginItemDomain, 1, QStringLiteral("The program's location is unknown."));
    // A line break in the path would end the Exec line and let the rest be read as another key.
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control)
            throw Error(
                kLoginItemDomain, 1, QStringLiteral("The program's location cannot be written to an autostart entry."));
    }

    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!Paths::ensureDir(folder))
        throw Error(kLoginItemDomain, 2, QStringLiteral("Could not create the folder %1.").arg(folder));

    // The inner block ends the stream, which flushes its buffer into the bytes before they are
    // written out.
    QByteArray entry;
    {
        QTextStream out(&entry);
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=Murmela\n"
            << "Exec=" << execArgument(program) << '\n'
            << "Icon=murmela\n"
            << "Terminal=false\n"
            << "X-GNOME-Autostart-enabled=true\n";
    }
    QString error;
    if (!AtomicFile::replace(path, entry, std::nullopt, &error))
        throw Error(kLoginItemDomain, 3, error);
}

void XdgAutostartLoginItem::unregisterApp()
{
    // A missing entry is already the wanted result, so only a failed removal throws.
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        throw Error(kLoginItemDomain, 4, file.errorString());
}

} // namespace murmela
