#include <csignal>
#include <sys/resource.h>

#include <sqlite3.h>

#include <QLocalSocket>
#include <QtTest>

#include "foundation/CrashReportScanner.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "foundation/SingleInstance.h"
#include "support/DBusSession.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::CrashReportScanner;

namespace {

// The test's own session bus. Without one the program would start a bus of its own, and the
// desktop services it calls up there would outlive the test.
QString &sessionBusAddress()
{
    static QString address;
    return address;
}

// The executable, run as a user would, in the test's temporary home.
void prepare(QProcess &process)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBusAddress());
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] {
        const rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
}

int run(const QStringList &arguments, QProcess::ExitStatus *status = nullptr)
{
    QProcess process;
    prepare(process);
    process.start(QStringLiteral(MURMELA_EXECUTABLE), arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (status)
        *status = process.exitStatus();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

QString readLog()
{
    QFile file(murmela::MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int startedLines()
{
    return int(readLog().count(QRegularExpression(QStringLiteral("\\] Murmela \\S+ started\n"))));
}

// A normal run stays in the tray: it is ended, as a session ends it, once launch has finished.
int runUntilStarted()
{
    const int before = startedLines();
    QProcess process;
    prepare(process);
    process.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
    if (!process.waitForStarted())
        return -1;
    QDeadlineTimer deadline(60000);
    while (startedLines() == before && process.state() == QProcess::Running && !deadline.hasExpired())
        process.waitForFinished(50);
    process.terminate();
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

bool primaryListens()
{
    QLocalSocket socket;
    socket.connectToServer(murmela::SingleInstance::socketPath());
    return socket.waitForConnected(200);
}

} // namespace

class TestMurmelaProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_bus.isValid(), qPrintable(m_bus.errorString()));
        sessionBusAddress() = m_bus.address();
    }

    // The permission line needs no display: on a terminal without one it is printed, and the
    // status says what it says.
    void permissionLineWithoutADisplay()
    {
        murmela::test::TempHome home;
        QProcess process;
        prepare(process);
        QProcessEnvironment environment = process.processEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            environment.remove(QLatin1String(name));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MURMELA_EXECUTABLE), {QStringLiteral("--check-perms")});
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit,
            qPrintable(QString::fromUtf8(process.readAllStandardError())));
        const QRegularExpression shape(QStringLiteral("^axFlag=(true|false) ax=(true|false) mic=(true|false) "
                                                      "micStatus=\\w+ adhoc=false bundle=\\S+ engine=\\w+\n$"));
        const QRegularExpressionMatch match = shape.match(output);
        QVERIFY2(match.hasMatch(), qPrintable(output));
        const bool accessibility
            = match.captured(1) == QLatin1String("true") || match.captured(2) == QLatin1String("true");
        const bool microphone = match.captured(3) == QLatin1String("true");
        QCOMPARE(process.exitCode(), accessibility && microphone ? 0 : 1);
    }

    void crashLeavesAReportThatTheNextStartReads()
    {
        murmela::test::TempHome home;
        QProcess::ExitStatus status = QProcess::NormalExit;
        run({QStringLiteral("--crash-for-test")}, &status);
        QCOMPARE(status, QProcess::CrashExit);
        const auto crashes = CrashReportScanner::recentMurmelaCrashes(1);
        QCOMPARE(crashes.size(), 1);
        QCOMPARE(crashes.first().exceptionType, QStringLiteral("EXC_BAD_ACCESS"));
        QVERIFY2(crashes.first().faultingSymbols.join(u' ').contains(QLatin1String("crashForTest")),
            qPrintable(crashes.first().faultingSymbols.join(u'\n')));

        QCOMPARE(runUntilStarted(), 0);
        QVERIFY(readLog().contains(QStringLiteral("[ERROR] Resilience: auto-heal after crash %1 (EXC_BAD_ACCESS)")
                                       .arg(crashes.first().incidentID)));
        // Once only.
        QCOMPARE(runUntilStarted(), 0);
        QCOMPARE(readLog().count(QStringLiteral("auto-heal after crash")), 1);
    }

    // A settings write the disk refused is still to be written at quit: the quit tries it once
    // more, fails again, and the process still ends as a session ends it, with status 0.
    void aQuitAfterAFailedSettingsWriteEndsCleanly()
    {
        murmela::test::TempHome home;
        QProcess process;
        prepare(process);
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(
            QStringLiteral("MURMELA_WRITE_FAILS"), QFileInfo(murmela::Paths::userDefaultsFile()).fileName());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(startedLines() == 1 || process.state() != QProcess::Running, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("[ERROR] UserDefaults: could not write")), 30000);
        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            qPrintable(QStringLiteral("exit %1 (%2): %3")
                           .arg(process.exitCode())
                           .arg(process.exitStatus() == QProcess::NormalExit ? QLatin1String("normal")
                                                                             : QLatin1String("crash"))
                           .arg(QString::fromLocal8Bit(process.readAll().right(4000)))));
    }

    // A start that waits for a database another program holds (write-ahead log, exclusive
    // locking) still ends on SIGTERM, before any alert, and writes nothing. The wait is held
    // until the signal comes; whether the signal's watchdog (128 + SIGTERM) or the event loop of
    // the start's backup copy takes it up depends on where the start is then, and both will do.
    void terminationEndsAStartThatWaitsForTheDatabase()
    {
        murmela::test::TempHome home;
        QVERIFY(QDir().mkpath(murmela::Paths::dataDir()));
        sqlite3 *holder = nullptr;
        const QByteArray path = QFile::encodeName(murmela::Paths::dataDir() + QStringLiteral("/murmela.sqlite"));
        QCOMPARE(sqlite3_open(path.constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder,
                     "PRAGMA journal_mode=WAL; PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE t (x);"
                     "BEGIN IMMEDIATE; INSERT INTO t VALUES (1);",
                     nullptr, nullptr, nullptr),
            SQLITE_OK);
        const auto databaseFiles = [] {
            return QDir(murmela::Paths::dataDir()).entryList({QStringLiteral("murmela.sqlite*")}, QDir::Files);
        };
        const QStringList before = databaseFiles();
        QProcess process;
        prepare(process);
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(QStringLiteral("MURMELA_TEST_ENDLESS_DATABASE_WAIT"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
        QVERIFY(process.waitForStarted());
        // The guard's bootstrap is the first step of the storage start-up; the waits come after it.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("Resilience: guard bootstrap")), 30000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0 || process.exitCode() == 128 + SIGTERM,
            qPrintable(QString::number(process.exitCode())));
        // No alert: the wait never ended before the signal.
        QVERIFY(!readLog().contains(QStringLiteral("Startup migration: SQLite in use")));
        // Nothing written beside the held file: no copy, no rebuilt file.
        QCOMPARE(databaseFiles(), before);
        sqlite3_close(holder);
    }

    void secondCopyHandsOverAndExits()
    {
        murmela::test::TempHome home;
        QProcess primary;
        prepare(primary);
        primary.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
        QVERIFY(primary.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(primaryListens(), 30000);

        QCOMPARE(run({QStringLiteral("murmela://notes/1")}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            readLog().contains(QStringLiteral("Single instance: second copy asked for the primary window")), 10000);
        QVERIFY(readLog().contains(QStringLiteral("Murmela already running (pid=%1)").arg(primary.processId())));
        QCOMPARE(primary.state(), QProcess::Running);

        // Killed without a chance to clean up: the socket file stays, and still the next copy starts.
        primary.kill();
        QVERIFY(primary.waitForFinished());
        QVERIFY(QFileInfo::exists(murmela::SingleInstance::socketPath()));
        QCOMPARE(runUntilStarted(), 0);
        QCOMPARE(readLog().count(QStringLiteral("Murmela already running")), 1);
    }

private:
    murmela::test::DBusSession m_bus;
};

MURMELA_TEST_GUILESS_MAIN(TestMurmelaProcess)
#include "tst_murmelaprocess.moc"
