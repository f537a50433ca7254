/*
 * Runs a small probe program with the preload library in its environment and checks that one
 * chosen write-like call fails and nothing else does. Each data row picks the number of the call
 * to fail, its error, where the files lie and whether threads write them. The test then compares
 * two independent accounts of the same run: what the probe printed for each file, and the ledger
 * the library appended while the calls happened. Both are read only after the probe has ended, so
 * neither can still grow.
 */
#include <QtTest>

#include "faults/FaultWalk.h"
#include "support/TestMain.h"

using namespace murmela::test;

namespace {

// Where the three files go, seen from the library's prefix.
enum class Place { below, elsewhere, excluded };

} // namespace

// Lets QTest keep a Place in a data column: addColumn and QFETCH carry values through QVariant,
// which needs the type declared.
Q_DECLARE_METATYPE(Place)

// The preload library on a program that writes three files: each write-like call on a file below
// the prefix counts once, across threads, and the one asked for fails, with the error asked for.
class TestSyscallFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A full run counts six calls, an open and a write for each of three files, so with one thread
    // a's are 1 and 2, b's 3 and 4, c's 5 and 6. Failing call 3 stops b at its open and its write
    // never comes: five are counted. Failing call 2 still counts six, since a failed call takes a
    // number too.
    void failsExactlyTheNthCountedCall_data()
    {
        QTest::addColumn<quint64>("failAt");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("threads");
        // What the program says of each file; for threads, only how many failed.
        QTest::addColumn<QStringList>("said");
        // A failed open leaves its file's write out.
        QTest::addColumn<int>("counted");

        const QStringList allOk {QStringLiteral("a ok"), QStringLiteral("b ok"), QStringLiteral("c ok")};
        // Zero turns failing off but not counting, so this row gives the plain count that the
        // others rest on.
        QTest::newRow("counted only") << quint64(0) << QStringLiteral("ENOSPC") << Place::below << false << allOk << 6;
        QTest::newRow("the first call: a's open")
            << quint64(1) << QStringLiteral("ENOSPC") << Place::below << false
            << QStringList {QStringLiteral("a open failed: ENOSPC"), QStringLiteral("b ok"), QStringLiteral("c ok")}
            << 5;
        QTest::newRow("a's write") << quint64(2) << QStringLiteral("ENOSPC") << Place::below << false
                                   << QStringList {QStringLiteral("a write failed: ENOSPC"), QStringLiteral("b ok"),
                                          QStringLiteral("c ok")}
                                   << 6;
        QTest::newRow("b's open, EIO") << quint64(3) << QStringLiteral("EIO") << Place::below << false
                                       << QStringList {QStringLiteral("a ok"), QStringLiteral("b open failed: EIO"),
                                              QStringLiteral("c ok")}
                                       << 5;
        QTest::newRow("the last call: c's write")
            << quint64(6) << QStringLiteral("ENOSPC") << Place::below << false
            << QStringList {QStringLiteral("a ok"), QStringLiteral("b ok"), QStringLiteral("c write failed: ENOSPC")}
            << 6;
        // Seven is one more than the run ever reaches, so the count passes by without a failure.
        QTest::newRow("past the last call")
            << quint64(7) << QStringLiteral("ENOSPC") << Place::below << false << allOk << 6;
        QTest::newRow("files outside the prefix")
            << quint64(1) << QStringLiteral("ENOSPC") << Place::elsewhere << false << allOk << 0;
        QTest::newRow("files in an excluded folder")
            << quint64(1) << QStringLiteral("ENOSPC") << Place::excluded << false << allOk << 0;
        // One counter for the process: the fourth call of all three threads fails, no other.
        QTest::newRow("three threads, the fourth call")
            << quint64(4) << QStringLiteral("EIO") << Place::below << true << QStringList() << 6;
    }
    void failsExactlyTheNthCountedCall()
    {
        QFETCH(quint64, failAt);
        QFETCH(QString, error);
        QFETCH(Place, place);
        QFETCH(bool, threads);
        QFETCH(QStringList, said);
        QFETCH(int, counted);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString prefix = root.filePath(QStringLiteral("home"));
        const QString excluded = QStringLiteral("cache");
        const QString folder = place == Place::below ? prefix + QStringLiteral("/notes")
            : place == Place::excluded               ? prefix + u'/' + excluded
                                                     : root.filePath(QStringLiteral("elsewhere"));
        // For a folder under the prefix this also creates the prefix, which must exist before the
        // probe starts: the library resolves it with realpath while loading and counts nothing if
        // that fails.
        QVERIFY(QDir().mkpath(folder));
        const QString ledger = root.filePath(QStringLiteral("ledger"));

        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto variables = FaultWalk::environment(
            QStringLiteral(MURMELA_FAULTS_LIBRARY), ledger, failAt, error, {}, prefix, {excluded});
        // Set for the probe alone, so the file calls of the test itself stay out of the count.
        for (auto it = variables.begin(); it != variables.end(); ++it)
            environment.insert(it.key(), it.value());
        probe.setProcessEnvironment(environment);
        QStringList arguments {QStringLiteral("three"), folder};
        if (threads)
            arguments.append(QStringLiteral("threads"));
        probe.start(QStringLiteral(MURMELA_FAULT_PROBE), arguments);
        QVERIFY(probe.waitForFinished(30000));
        // The probe ends with 0 even when a call failed; the failure shows only in its output.
        QCOMPARE(probe.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

        const QList<CountedCall> calls = FaultWalk::readLedger(ledger);
        // Threads: whichever call was fourth; a failed open leaves its write out.
        const bool openFailed = !lines.filter(QStringLiteral(" open failed")).isEmpty();
        // With threads the fourth call may be an open or a write, depending on scheduling: five
        // entries in the first case, six in the second.
        QCOMPARE(calls.size(), threads && openFailed ? counted - 1 : counted);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            QCOMPARE(calls.at(i).number, quint64(i + 1));
            QVERIFY2(calls.at(i).path.startsWith(folder + u'/'), qPrintable(calls.at(i).path));
            // Also proves that no entry is marked failed when failAt is 0 or past the last call.
            QCOMPARE(calls.at(i).failed, calls.at(i).number == failAt);
        }
        if (!threads) {
            QCOMPARE(lines, said);
            return;
        }
        // Which file is hit varies between runs, so only the numbers are checked: one failure with
        // the error asked for, two files whole.
        const QStringList failed = lines.filter(QStringLiteral(" failed: ") + error);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(lines.filter(QStringLiteral(" ok")).size(), 2);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSyscallFaults)
#include "tst_syscallfaults.moc"
