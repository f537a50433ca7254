/*
 * Starts a helper program that crashes on purpose in a chosen way, then checks that the report it
 * leaves can be read by CrashReportScanner. Writer and reader are thus tested against each other,
 * across a process boundary. Each row names the kind of crash, passed as an argument, and the
 * exception type the report must carry.
 */
#include <sys/resource.h>

#include <QtTest>

#include "foundation/CrashReportScanner.h"
#include "support/TestMain.h"

using murmela::CrashReportScanner;

class TestCrashHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crashLeavesAReportTheScannerReads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("exception");
        QTest::newRow("segv") << "segv"
                              << "EXC_BAD_ACCESS";
        QTest::newRow("bus") << "bus"
                             << "EXC_BAD_ACCESS";
        QTest::newRow("abrt") << "abrt"
                              << "EXC_CRASH";
        QTest::newRow("ill") << "ill"
                             << "EXC_BAD_INSTRUCTION";
        QTest::newRow("fpe") << "fpe"
                             << "EXC_ARITHMETIC";
    }

    void crashLeavesAReportTheScannerReads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, exception);
        QTemporaryDir reports;
        // One second of slack, so that a report time cut to a coarser unit does not fall before
        // the start.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

        QProcess target;
        // No core files from the intended crashes.
        target.setChildProcessModifier([] {
            // The modifier runs in the child between fork and exec, so the limit leaves the test
            // process untouched.
            const rlimit none {0, 0};
            setrlimit(RLIMIT_CORE, &none);
        });
        target.start(QStringLiteral(CRASH_TARGET_PATH), {reports.path(), kind});
        QVERIFY(target.waitForFinished(30000));
        QCOMPARE(target.exitStatus(), QProcess::CrashExit);

        const auto crashes = CrashReportScanner::recentMurmelaCrashes(reports.path(), 1);
        QCOMPARE(crashes.size(), 1);
        const auto &crash = crashes.first();
        QCOMPARE(crash.exceptionType, exception);
        QVERIFY(!crash.incidentID.isEmpty());
        QVERIFY2(crash.timestamp >= before && crash.timestamp <= QDateTime::currentDateTimeUtc(),
            qPrintable(crash.timestamp.toString(Qt::ISODateWithMs)));
        // The helper's faulting function must appear by name, which shows that the report holds
        // resolved symbols.
        QVERIFY2(crash.faultingSymbols.join(u' ').contains(QLatin1String("crashTargetFault")),
            qPrintable(crash.faultingSymbols.join(u'\n')));
        // Nothing half-written is left beside the report.
        QCOMPARE(QDir(reports.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QVERIFY(target.readAllStandardError().contains("report written to"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
