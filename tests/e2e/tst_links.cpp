// The real murmela, twice, in a temporary home: the first copy registers itself as the handler
// of murmela:// links, and what a second copy, xdg-open or a desktop shortcut is started with
// reaches the first one.
#include <QLocalSocket>
#include <QtTest>

#include "base/MurmelaLog.h"
#include "foundation/SingleInstance.h"
#include "support/QuietDay.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

namespace {

// The handler environment of every process here, the same whoever runs the test: the temporary
// home's folders (TempHome) and the system's default ones, never the caller's.
QProcessEnvironment environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *name : {"DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
             "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DESKTOP", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        environment.remove(QString::fromLatin1(name));
    // xdg-open takes its generic road, the handler registered for the scheme, without asking the
    // caller's session bus or X server which desktop runs.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Generic"));
    // Where no handler is found, no browser of the caller's opens the link: the opener fails.
    environment.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
    // xdg-open looks for a scheme's handler only where it sees a display. murmela runs offscreen
    // here and opens none, so a name stands in where the caller has no display.
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty()
        && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":murmela-offscreen"));
    return environment;
}

QString readLog()
{
    QFile file(murmela::MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What the copies said of their start and hand-over, for a failure's message (no link's path
// is logged).
QByteArray handOverLines(int status)
{
    QStringList lines {QStringLiteral("exit status %1").arg(status)};
    const QStringList logged = readLog().split(QLatin1Char('\n'));
    for (const QString &line : logged) {
        if (line.contains(QLatin1String("Single instance")) || line.contains(QLatin1String("already running"))
            || line.contains(QLatin1String("Murmela ")) || line.contains(QLatin1String("[error]")))
            lines.append(line);
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

bool primaryListens()
{
    QLocalSocket socket;
    socket.connectToServer(murmela::SingleInstance::socketPath());
    return socket.waitForConnected(200);
}

int run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

QString defaultHandler()
{
    QProcess query;
    query.setProcessEnvironment(environment());
    query.start(QStringLiteral("xdg-mime"),
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/murmela")});
    query.waitForFinished(10000);
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

} // namespace

class TestLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linksAndServicesReachTheRunningCopy()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            QFAIL("xdg-utils is not installed (scripts/deps-debian.txt)");
        murmela::test::TempHome home;
        expectTheBareDesktop();
        QProcess primary;
        primary.setProcessEnvironment(environment());
        primary.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
        QVERIFY(primary.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(primaryListens(), 30000);

        // Registered for this user, pointing at the running executable.
        const QString desktopFile = home.filePath(QStringLiteral(".local/share/applications/murmela.desktop"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(desktopFile), 10000);
        QFile file(desktopFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());
        QVERIFY(entry.contains(QStringLiteral("Exec=%1 %u").arg(QStringLiteral(MURMELA_EXECUTABLE))));
        QVERIFY(entry.contains(QStringLiteral("MimeType=x-scheme-handler/murmela;")));
        QTRY_COMPARE_WITH_TIMEOUT(defaultHandler(), QStringLiteral("murmela.desktop"), 10000);

        // The desktop's opener starts a second copy, which hands the link over and exits.
        const int opened = run(QStringLiteral("xdg-open"), {QStringLiteral("murmela://notes/abc-1")});
        QVERIFY2(opened == 0, handOverLines(opened).constData());
        // The log names the scheme and host, never the rest of a link.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("Deep link: open note (murmela://notes)")), 20000);
        QVERIFY(!readLog().contains(QStringLiteral("abc-1")));

        // A recording link from outside is asked about, not acted on.
        const int asked = run(QStringLiteral(MURMELA_EXECUTABLE), {QStringLiteral("murmela://notes/voice")});
        QVERIFY2(asked == 0, handOverLines(asked).constData());
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("Deep link: asking before voice note")), 20000);

        // A desktop shortcut's service entry reaches the running copy without opening a window.
        const int served
            = run(QStringLiteral(MURMELA_EXECUTABLE), {QStringLiteral("--service"), QStringLiteral("save-to-mind")});
        QVERIFY2(served == 0, handOverLines(served).constData());
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("Service save-to-mind:")), 20000);

        QCOMPARE(primary.state(), QProcess::Running);
        QCOMPARE(readLog().count(QStringLiteral("Murmela already running")), 3);
        const QString loud = m_quiet.quit(primary, murmela::MurmelaLog::logFilePath());
        QVERIFY2(loud.isEmpty(), qPrintable(loud));
    }

private:
    // murmela here runs with no desktop (no keyboard source, no notification server) and, but for
    // what a test points at a fake, no service: what it logs of that is expected.
    void expectTheBareDesktop()
    {
        for (const char *error : {"Hotkey: no keyboard source", "Notification not shown: ", "API health "})
            m_quiet.expectError(QString::fromLatin1(error));
    }

    // Each copy quits with status 0 and logs no error.
    murmela::test::QuietDay m_quiet;
};

MURMELA_TEST_GUILESS_MAIN(TestLinks)
#include "tst_links.moc"
