/*
 * Drives the resilience guard through whole simulated runs: it counts failures, opens and closes
 * breakers, diagnoses crash reports, checks and repairs the database, and scans the log. The guard
 * is static, so a test that touches its stored state first builds a GuardHome, which gives it an
 * empty home folder and makes it forget what it held in memory. Helpers then place reports,
 * databases and damaged bytes in that folder, the test calls bootstrap() or a single step, and the
 * results are read back from the state, the log and the files. Calling resetForTesting() in the
 * middle of a test plays the end of one process and the start of the next, so whatever survives it
 * came from disk.
 */
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include <QtTest>

#include "base/Dates.h"
#include "foundation/CrashReportScanner.h"
#include "base/MurmelaLog.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::CrashReportScanner;
using murmela::MurmelaLog;
using Guard = murmela::MurmelaResilienceGuard;
using Subsystem = Guard::Subsystem;
using Remediation = Guard::Remediation;

// Lets the list travel through a QVariant, which the data table of diagnosesFromTheCatalogue()
// needs for its "expected" column.
Q_DECLARE_METATYPE(QList<Guard::Remediation>)

using namespace Qt::StringLiterals;

namespace {

// A fresh home with the data folder, and the guard reading its state anew.
struct GuardHome
{
    // Constructed before the constructor's body runs and destroyed after the destructor's body, so
    // both resets happen while the temporary home is in place.
    murmela::test::TempHome home;
    GuardHome()
    {
        QDir().mkpath(dataPath());
        Guard::resetForTesting();
        // Hooks left by an earlier test may capture that test's locals by reference, so they are
        // emptied before the guard can call them here.
        Guard::setClipboardFTSRebuilder({});
        Guard::setCrashTelemetry({});
    }
    ~GuardHome() { Guard::resetForTesting(); }
    // Without a name this is the folder itself, with no trailing slash; with one, a path inside
    // it.
    QString dataPath(const QString &name = {}) const
    {
        return home.filePath(QStringLiteral(".murmela")) + (name.isEmpty() ? QString() : u'/' + name);
    }
};

// Flushes first, so that lines logged just before the call are in the file when it is read. A log
// that can't be opened reads as empty text.
QString readLog()
{
    MurmelaLog::flush();
    QFile file(MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gives 0 for a subsystem with no breaker or with one that isn't open, and a negative number once
// openUntil has passed. Dividing by 1000.0 keeps the fraction; the callers allow 5 seconds for the
// time the test itself takes.
double secondsOpen(Subsystem subsystem)
{
    const auto breaker = Guard::breaker(subsystem);
    if (!breaker || !breaker->openUntil)
        return 0;
    return QDateTime::currentDateTimeUtc().msecsTo(*breaker->openUntil) / 1000.0;
}

// Writes a report in two parts: one line of compact JSON with the timestamp, then a JSON body over
// several lines. The incident and exception are pasted into the body unescaped, so callers must
// pass text without quotes or backslashes; symbols go through QJsonArray and may hold anything.
void writeReport(const QString &name, const QString &incident, const QDateTime &time, const QString &exception,
    const QStringList &symbols)
{
    const QString folder = CrashReportScanner::reportsDirectory();
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The suffix is fixed text, so the time has to be converted to UTC before it is formatted.
    const QString stamp = time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" +0000");
    file.write(QJsonDocument(QJsonObject {{QStringLiteral("timestamp"), stamp}}).toJson(QJsonDocument::Compact) + '\n');
    QJsonArray frames;
    for (const QString &symbol : symbols)
        frames.append(QJsonObject {{QStringLiteral("symbol"), symbol}});
    QByteArray body = "{\n  \"procName\" : \"murmela\",\n  \"incident\" : \"" + incident.toUtf8()
        + "\",\n  \"exception\" : {\"type\" : \"" + exception.toUtf8()
        + "\"},\n  \"threads\" : [{\"frames\" : " + QJsonDocument(frames).toJson(QJsonDocument::Compact) + "}]\n}\n";
    file.write(body);
    // The buffered bytes must reach the file before its time is set, or the write at closing would
    // move the modification time back to the present.
    file.flush();
    file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Creates the file when it is missing. The caller owns the handle and has to close it.
sqlite3 *openDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return db;
}

// Runs all the statements in the text, in order, up to the first that fails. A false result can
// therefore leave the earlier ones applied.
bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Returns the bodies in insertion order. A table that can't be read gives an empty list, and an
// error in the middle ends the loop with the rows read so far, so comparing the size with
// kEveryNote shows lost rows.
QStringList notes(const QString &path)
{
    QStringList result;
    sqlite3 *db = openDatabase(path);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT body FROM notes ORDER BY id;", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            result.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    }
    // The statement goes before the connection, because sqlite3_close() refuses to close while one
    // is outstanding.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// The notes of makeDatabaseWithBackup(): those its backup holds, and all of them.
const QStringList kBackedUpNotes {QStringLiteral("kept one"), QStringLiteral("kept two")};
// Holds 2 + 1 + 400 = 403 texts. The row text has to match the printf() format in
// makeDatabaseWithBackup(), and kBackedUpNotes must stay above, since globals in one source file
// are initialised from top to bottom.
const QStringList kEveryNote = [] {
    QStringList all = kBackedUpNotes + QStringList {QStringLiteral("after the backup")};
    for (int i = 1; i <= 400; ++i)
        all.append(QStringLiteral("row %1 padded to fill pages of the table").arg(i));
    return all;
}();

// A WAL-mode database with committed rows, its backup holding the first two of them.
void makeDatabaseWithBackup(const GuardHome &home)
{
    sqlite3 *db = openDatabase(home.dataPath(QStringLiteral("murmela.sqlite")));
    QVERIFY(exec(db,
        "PRAGMA journal_mode=WAL; CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
        "INSERT INTO notes(body) VALUES ('kept one'), ('kept two');"));
    // Has to run before the next insert: the copy holds what is committed at this moment, which is
    // how a test can tell a restore from the backup (2 notes) from a salvage of the damaged file
    // (403).
    QVERIFY(exec(db, "VACUUM INTO '" + QFile::encodeName(home.dataPath(QStringLiteral("murmela.sqlite.bak"))) + "';"));
    QVERIFY(exec(db, "INSERT INTO notes(body) VALUES ('after the backup');"));
    // Enough rows for more than one page, so that a damaged page is found by the check.
    QVERIFY(exec(db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO notes(body) SELECT printf('row %d padded to fill pages of the table', i) FROM n;"));
    // Closing the last connection moves the WAL's content into the main file and removes the -wal
    // and -shm. The tests rely on this when they damage the main file directly or put log files of
    // their own beside it.
    sqlite3_close(db);
}

// A file that can't be opened gives the same empty array as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites bytes in place. ReadWrite matters here, because WriteOnly alone would truncate the
// file and leave nothing around the damage.
void damage(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    file.write(bytes);
}

// Lists the files a repair has moved aside; an empty list means none took place. Sorting by name
// puts the database first, since its name is the beginning of the others, then -shm, then -wal,
// and callers index the list in that order.
QStringList quarantined(const GuardHome &home)
{
    return QDir(home.dataPath()).entryList({QStringLiteral("murmela.sqlite.corrupt-*")}, QDir::Files, QDir::Name);
}

// Keeps one line per reported crash, made of incident, base URL and token, so that a test can
// check both how many were sent and what went with them.
class RecordingTelemetry final : public murmela::CrashTelemetry
{
public:
    std::optional<QString> storedAccessToken() override { return QStringLiteral("token"); }
    void reportCrash(const CrashReportScanner::Signature &crash, const QString &baseURL,
        const std::optional<QString> &token) override
    {
        sent.append(crash.incidentID + u' ' + baseURL + u' ' + token.value_or(QString()));
    }
    QStringList sent;
};

} // namespace

// Qt Test runs each private slot as a test, and one whose name ends in _data fills the table of
// rows for its namesake. Slots share the guard's static state, so none may count on what an
// earlier one left.
class TestResilienceGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void breakerOpensWithGrowingPausesAndASuccessClosesIt()
    {
        GuardHome home;
        // The pause after each failure in a row, in seconds. The first two open nothing, the third
        // opens the breaker for 120, and each further one doubles that until the limit: the sixth
        // would give 960 and is held at 900.
        const QList<double> pauses {0, 0, 120, 240, 480, 900, 900};
        for (int i = 0; i < pauses.size(); ++i) {
            Guard::recordFailure(Subsystem::clipboardClassify, QStringLiteral("offline"));
            QCOMPARE(Guard::breaker(Subsystem::clipboardClassify)->failureCount, i + 1);
            QCOMPARE(Guard::isCircuitOpen(Subsystem::clipboardClassify), pauses[i] > 0);
            QVERIFY2(qAbs(secondsOpen(Subsystem::clipboardClassify) - pauses[i]) < 5, qPrintable(QString::number(i)));
        }
        QVERIFY(readLog().contains(
            QStringLiteral("[ERROR] Resilience: circuit open for clipboardClassify 240s — offline")));
        QVERIFY(!Guard::isCircuitOpen(Subsystem::clipboardSpotlight));

        Guard::recordSuccess(Subsystem::clipboardClassify);
        // A success leaves the entry in place with its default values instead of removing it, so
        // the dereference is valid. In the file only the zero count remains, as unset times are
        // not written.
        QCOMPARE(*Guard::breaker(Subsystem::clipboardClassify), Guard::CircuitBreakerState {});
        // The file holds what the next process reads back.
        const auto saved = murmela::json::parseObject(readFile(Guard::stateFilePath()));
        QVERIFY(saved);
        QCOMPARE(saved->value(QStringLiteral("circuitBreakers")).toObject().value(QStringLiteral("clipboardClassify")),
            QJsonValue(QJsonObject {{QStringLiteral("failureCount"), 0}}));
        QVERIFY(saved->value(QStringLiteral("processedIncidentIDs")).isArray());
    }

    void lapsedBreakerClosesKeepsItsCountAndReopensOnTheNextFailure()
    {
        GuardHome home;
        // The state file stores times as seconds on this scale, so the hand-written breaker below
        // must use it too.
        const double now = murmela::Dates::toReferenceSeconds(QDateTime::currentDateTimeUtc());
        QFile file(Guard::stateFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(
            QJsonObject {{QStringLiteral("processedIncidentIDs"), QJsonArray()},
                {QStringLiteral("circuitBreakers"),
                    QJsonObject {{QStringLiteral("clipboardSpotlight"),
                        QJsonObject {{QStringLiteral("failureCount"), 4}, {QStringLiteral("openUntil"), now - 1},
                            {QStringLiteral("lastFailureAt"), now - 100}}}}}})
                       .toJson());
        file.close();
        // The guard has to forget its state after the file is closed, so that the next call reads
        // the breaker written here.
        Guard::resetForTesting();
        QVERIFY(!Guard::isCircuitOpen(Subsystem::clipboardSpotlight));
        const auto lapsed = *Guard::breaker(Subsystem::clipboardSpotlight);
        // The pause ended a second ago, so openUntil is gone, but the count of 4 stays. The next
        // failure is thus the fifth in a row and pauses for 480 seconds, where a fresh count would
        // not open the breaker at all.
        QCOMPARE(lapsed.failureCount, 4);
        QVERIFY(!lapsed.openUntil);
        QVERIFY(lapsed.lastFailureAt);
        Guard::recordFailure(Subsystem::clipboardSpotlight);
        QVERIFY(Guard::isCircuitOpen(Subsystem::clipboardSpotlight));
        QVERIFY(qAbs(secondsOpen(Subsystem::clipboardSpotlight) - 480) < 5);
    }

    void unreadableStateFileGivesTheEmptyState()
    {
        GuardHome home;
        QFile file(Guard::stateFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The missing key is processedIncidentIDs, which the guard writes even when its list is
        // empty.
        file.write(R"({"circuitBreakers": {}})"); // a required key missing
        file.close();
        Guard::resetForTesting();
        QVERIFY(Guard::state().circuitBreakers.isEmpty());
        QVERIFY(!Guard::isCircuitOpen(Subsystem::clipboardDatabase));
    }

    void breakersAreSafeFromManyThreads()
    {
        GuardHome home;
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t) {
            workers.emplace_back([] {
                for (int i = 0; i < 25; ++i) {
                    Guard::recordFailure(Subsystem::clipboardClassify);
                    Guard::isCircuitOpen(Subsystem::clipboardClassify);
                }
            });
        }
        for (auto &worker : workers)
            worker.join();
        // 8 threads with 25 failures each make 200. One update lost between reading and writing
        // the count would leave it lower, and failures recorded while the breaker is already open
        // must count as well.
        QCOMPARE(Guard::breaker(Subsystem::clipboardClassify)->failureCount, 200);
    }

    void diagnosesFromTheCatalogue_data()
    {
        QTest::addColumn<QString>("exception");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QList<Remediation>>("expected");
        // What a clipboard crash leads to, in the order the guard returns it. The lists are
        // compared element by element, so the order is part of the expectation.
        const QList<Remediation> clipboard {Remediation::rebuildClipboardFTS(),
            Remediation::pauseClipboardClassify(300), Remediation::pauseClipboardSpotlight(180),
            Remediation::logOnly(QStringLiteral("Clipboard SQLite race — serialized gate + FTS rebuild"))};
        // The match is on part of a mangled name and in the second symbol, so neither a whole-name
        // comparison nor a look at the top frame alone would pass.
        QTest::newRow("hud") << "EXC_BAD_ACCESS"
                             << QStringList {QStringLiteral("x"), QStringLiteral("_ZN7murmela12RecordingHUD4showEv")}
                             << QList {Remediation::logOnly(
                                    QStringLiteral("HUD window ordering — reduced shadow reorder"))};
        // Two catalogue rows match here and their remediations are joined, the clipboard's first
        // and the SQLite check last.
        QTest::newRow("clipboard and sqlite")
            << "EXC_BAD_ACCESS"
            << QStringList {QStringLiteral("ClipboardMonitor::poll"), QStringLiteral("sqlite3_step")}
            << clipboard + QList {Remediation::runSQLiteQuickCheck()};
        // The same symbol as above with another exception type: SQLite symbols call for the check
        // only together with EXC_BAD_ACCESS.
        QTest::newRow("sqlite without bad access")
            << "EXC_CRASH" << QStringList {QStringLiteral("sqlite3_step")}
            << QList {Remediation::logOnly(QStringLiteral("Unhandled crash signature: sqlite3_step"))};
        QTest::newRow("case matters") << "EXC_BAD_ACCESS" << QStringList {QStringLiteral("SQLITE3_step")}
                                      << QList {Remediation::logOnly(
                                             QStringLiteral("Unhandled crash signature: SQLITE3_step"))};
        QTest::newRow("no symbols") << "EXC_ARITHMETIC" << QStringList()
                                    << QList {Remediation::logOnly(QStringLiteral("Unhandled crash signature: "))};
        // The limit applies to the joined symbols without the message before them: 100 letters a,
        // one space and 79 letters b make 180.
        QTest::newRow("long symbols cut at 180")
            << "EXC_CRASH" << QStringList {QString(100, u'a'), QString(100, u'b')}
            << QList {Remediation::logOnly(
                   QStringLiteral("Unhandled crash signature: ") + QString(100, u'a') + u' ' + QString(79, u'b'))};
    }

    void diagnosesFromTheCatalogue()
    {
        QFETCH(QString, exception);
        QFETCH(QStringList, symbols);
        QFETCH(QList<Remediation>, expected);
        CrashReportScanner::Signature crash {QStringLiteral("id"), QDateTime::currentDateTimeUtc(), exception, symbols};
        QCOMPARE(Guard::diagnose(crash), expected);
    }

    void appliesEachRemediationOfARecentCrashReport()
    {
        GuardHome home;
        auto telemetry = std::make_shared<RecordingTelemetry>();
        Guard::setCrashTelemetry(telemetry);
        murmela::ConfigStore config;
        config.config().apiBaseURL = QStringLiteral("https://api.example");
        // Saved before bootstrap(), because the telemetry line checked below has to carry this
        // base URL.
        config.persist();
        int rebuilds = 0;
        Guard::setClipboardFTSRebuilder([&] { ++rebuilds; });
        Guard::recordFailure(Subsystem::clipboardClassify); // 1 failure: the pause raises it to 3
        makeDatabaseWithBackup(home);
        // Overwrites the whole 100-byte SQLite header, so the file no longer counts as a database
        // and only the backup can bring notes back.
        damage(home.dataPath(QStringLiteral("murmela.sqlite")), 0, QByteArray(100, 'x'));

        // One moment serves all the reports, so their order and the expected lastProcessedCrashAt
        // don't depend on how long the writing takes.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        writeReport(QStringLiteral("Murmela-hud.ips"), QStringLiteral("HUD"), now.addSecs(-30),
            QStringLiteral("EXC_BAD_ACCESS"), {QStringLiteral("bringRecordingHUDToFront")});
        // Not a bad access, yet the clipboard remediations are expected: unlike the SQLite row,
        // the clipboard row doesn't ask for that exception type.
        writeReport(QStringLiteral("Murmela-clip.ips"), QStringLiteral("CLIP"), now.addSecs(-20),
            QStringLiteral("EXC_CRASH"), {QStringLiteral("ClipboardSpotlightIndexer::run")});
        writeReport(QStringLiteral("Murmela-sql.ips"), QStringLiteral("SQL"), now.addSecs(-10),
            QStringLiteral("EXC_BAD_ACCESS"), {QStringLiteral("sqlite3VdbeExec")});
        writeReport(QStringLiteral("Murmela-other.ips"), QStringLiteral("OTHER"), now.addSecs(-5),
            QStringLiteral("EXC_CRASH"), {QStringLiteral("main")});
        writeReport(QStringLiteral("Murmela-old.ips"), QStringLiteral("OLD"), now.addSecs(-50 * 3600),
            QStringLiteral("EXC_CRASH"), {QStringLiteral("main")});

        Guard::bootstrap();
        const QString log = readLog();
        QVERIFY(log.contains(QStringLiteral("[INFO] Resilience: guard bootstrap")));
        for (const char *id : {"HUD", "CLIP", "SQL", "OTHER"})
            QVERIFY2(log.contains(QStringLiteral("Resilience: auto-heal after crash %1 (").arg(QLatin1String(id))), id);
        // First run: a report older than 48 hours is left alone.
        QVERIFY(!log.contains(QStringLiteral("crash OLD")));
        QVERIFY(log.contains(QStringLiteral("[INFO] Resilience: HUD window ordering — reduced shadow reorder")));
        QVERIFY(
            log.contains(QStringLiteral("[INFO] Resilience: Clipboard SQLite race — serialized gate + FTS rebuild")));
        QVERIFY(log.contains(QStringLiteral("[INFO] Resilience: clipboard FTS rebuilt")));
        QVERIFY(log.contains(QStringLiteral("[INFO] Resilience: paused clipboardClassify for 300s")));
        QVERIFY(log.contains(QStringLiteral("[INFO] Resilience: Unhandled crash signature: main")));
        QCOMPARE(Guard::breaker(Subsystem::clipboardClassify)->failureCount, 3);
        // The length comes from the remediation, not from the count: three failures in a row would
        // by themselves pause for 120 seconds.
        QVERIFY(qAbs(secondsOpen(Subsystem::clipboardClassify) - 300) < 5);
        QVERIFY(qAbs(secondsOpen(Subsystem::clipboardSpotlight) - 180) < 5);
        // The SQLite row's quick check found the damaged file and restored it (one FTS rebuild
        // for the clipboard row, one after the restore).
        QVERIFY(log.contains(QStringLiteral("Resilience: restored murmela.sqlite from backup")));
        QCOMPARE(rebuilds, 2);
        QCOMPARE(notes(home.dataPath(QStringLiteral("murmela.sqlite"))),
            (QStringList {QStringLiteral("kept one"), QStringLiteral("kept two")}));

        QCOMPARE(telemetry->sent.size(), 4);
        QVERIFY(telemetry->sent.contains(QStringLiteral("SQL https://api.example token")));
        const auto state = Guard::state();
        QCOMPARE(state.processedIncidentIDs.size(), 4);
        // The newest report, 5 seconds before now, sets the mark. One second of tolerance absorbs
        // rounding of the times.
        QVERIFY(state.lastProcessedCrashAt && qAbs(state.lastProcessedCrashAt->secsTo(now.addSecs(-5))) <= 1);

        // A later start sees nothing new.
        Guard::resetForTesting();
        // The guard now knows only what the state file holds, so an unchanged count shows that
        // handled incidents are remembered across processes.
        Guard::processRecentCrashReports();
        QCOMPARE(telemetry->sent.size(), 4);
    }

    void keepsTheLastFortyIncidents()
    {
        GuardHome home;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // ID0 is dated 100 seconds back and ID40 60 seconds back. With 41 reports, one more than
        // the list keeps, exactly one has to drop out.
        for (int i = 0; i < 41; ++i)
            writeReport(QStringLiteral("Murmela-%1.ips").arg(i), QStringLiteral("ID%1").arg(i), now.addSecs(-100 + i),
                QStringLiteral("EXC_CRASH"), {});
        Guard::processRecentCrashReports();
        const QStringList ids = Guard::state().processedIncidentIDs;
        QCOMPARE(ids.size(), 40);
        // Newest file first: ID40 was processed first and is the one pushed out.
        QCOMPARE(ids.first(), QStringLiteral("ID39"));
        QCOMPARE(ids.last(), QStringLiteral("ID0"));
    }

    void restoreKeepsEveryFileOfTheDamagedDatabase_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("withLogFiles");
        QTest::addColumn<bool>("metByStatement");
        // A damaged page past the schema is found by the whole check alone, which a start runs on
        // a small file, and on any file when a statement of the last run met the damage.
        QTest::newRow("not a database, with -wal and -shm") << qint64(0) << true << false;
        // With SQLite's default page size of 4096 bytes, this offset lies eight bytes into the
        // second page. The header and schema on the first page stay intact.
        QTest::newRow("damaged page, met by a statement") << qint64(4096 + 8) << false << true;
        QTest::newRow("damaged page, met by nothing") << qint64(4096 + 8) << false << false;
    }

    void restoreKeepsEveryFileOfTheDamagedDatabase()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, withLogFiles);
        QFETCH(bool, metByStatement);
        GuardHome home;
        makeDatabaseWithBackup(home);
        const QString database = home.dataPath(QStringLiteral("murmela.sqlite"));
        damage(database, offset, QByteArray(2048, '\x5a'));
        // Written after makeDatabaseWithBackup() has closed the database and so removed the real
        // ones. The content is arbitrary, since these files only have to be moved aside unchanged.
        if (withLogFiles) {
            QFile wal(database + QStringLiteral("-wal"));
            QVERIFY(wal.open(QIODevice::WriteOnly));
            wal.write("log bytes");
            wal.close();
            QFile shm(database + QStringLiteral("-shm"));
            QVERIFY(shm.open(QIODevice::WriteOnly));
            shm.write("shared bytes");
        }
        // Taken before bootstrap(), which replaces the file; the quarantined copy has to match
        // these bytes exactly.
        const QByteArray damaged = readFile(database);
        if (metByStatement)
            Guard::noteCorruption();

        Guard::bootstrap();
        QCOMPARE(Guard::checkDatabase(database), Guard::Health::healthy);
        // At offset 0 the backup's two notes are all there is, so asking for three yields two.
        // With a damaged page the third note, written after the backup, must be there as well,
        // which proves the rows came from the damaged file.
        QCOMPARE(notes(database).mid(0, 3), offset > 0 ? kEveryNote.mid(0, 3) : kBackedUpNotes);
        // A damaged page of the notes costs none of the rows its other pages hold.
        if (offset > 0)
            QCOMPARE(notes(database).size(), kEveryNote.size());
        QVERIFY(QFileInfo::exists(home.dataPath(QStringLiteral("murmela.sqlite.bak"))));
        // The check's read-only connection may itself leave a -wal and -shm beside the file.
        const QStringList moved = quarantined(home);
        QVERIFY2(moved.size() == 3 || (!withLogFiles && moved.size() == 1), qPrintable(moved.join(u' ')));
        QCOMPARE(readFile(home.dataPath(moved.first())), damaged);
        if (withLogFiles) {
            QVERIFY(moved.at(1).endsWith(QStringLiteral("-shm")) && moved.at(2).endsWith(QStringLiteral("-wal")));
            QCOMPARE(readFile(home.dataPath(moved.at(2))), QByteArray("log bytes"));
        }
        QCOMPARE(Guard::breaker(Subsystem::clipboardDatabase)->failureCount, 1);
        const QString log = readLog();
        QVERIFY(log.contains(QStringLiteral("[ERROR] Resilience: SQLite quick_check failed — attempting repair")));
    }

    // The stores hold the file: the check that finds damage stops their writers at once, and the
    // repair that follows closes them around it; a run that ends first leaves it to the next start.
    void damageFoundWhileRunningStopsTheWritersAndIsRepairedNow_data()
    {
        QTest::addColumn<bool>("runEndsFirst");
        QTest::newRow("repaired in this run") << false;
        QTest::newRow("the run ends first") << true;
    }

    void damageFoundWhileRunningStopsTheWritersAndIsRepairedNow()
    {
        QFETCH(bool, runEndsFirst);
        GuardHome home;
        makeDatabaseWithBackup(home);
        const QString database = home.dataPath(QStringLiteral("murmela.sqlite"));
        QStringList control;
        // The first callback hears true when writers must stop and false when they may go on. The
        // second wraps the repair and has to return its result, with the stores closed before it
        // and opened again after it.
        Guard::setStoreControl({
            [&control](bool stopped) { control.append(stopped ? u"stop"_s : u"go"_s); },
            [&control](const std::function<bool()> &repair) {
                control.append(u"close"_s);
                const bool repaired = repair();
                control.append(u"open"_s);
                return repaired;
            },
            {},
        });
        Guard::bootstrap(); // healthy: nothing happens
        QVERIFY(quarantined(home).isEmpty());
        QVERIFY(!Guard::breaker(Subsystem::clipboardDatabase));

        damage(database, 4096 + 8, QByteArray(2048, '\x5a'));
        // Three ticks find the damage; the first stops the writers, once.
        for (int i = 0; i < 3; ++i)
            Guard::runSQLiteHealthCheck(false);
        // The later two checks meet the same damage but must not stop the writers a second time.
        QCOMPARE(control, QStringList {u"stop"_s});
        QVERIFY(quarantined(home).isEmpty());
        QVERIFY(Guard::isCircuitOpen(Subsystem::clipboardDatabase));
        QVERIFY(Guard::repairRequested());
        // The request is also kept in the state, which lets the next process repair the file if
        // this one ends first.
        QVERIFY(Guard::state().sqliteRepairPending.value_or(false));
        QVERIFY(readLog().contains(
            QStringLiteral("[ERROR] Resilience: SQLite quick_check failed — writes stopped, repairing now")));

        if (runEndsFirst) {
            // Next start: repaired before the stores open, though the breaker is still open.
            Guard::resetForTesting();
            Guard::bootstrap();
        } else {
            QVERIFY(Guard::repairNow());
            // The "go" falls between "close" and "open": the writers are released from within the
            // repair, before the stores are opened again.
            QCOMPARE(control, (QStringList {u"stop"_s, u"close"_s, u"go"_s, u"open"_s}));
        }
        QVERIFY(!quarantined(home).isEmpty());
        QCOMPARE(notes(database).size(), kEveryNote.size());
        // Checks that the optional is unset, not that it is false: a finished repair removes the
        // mark from the state.
        QVERIFY(!Guard::state().sqliteRepairPending);
    }

    void wholeFileIsCheckedOnlyWithAReasonAndOffTheMainThread_data()
    {
        QTest::addColumn<bool>("endedCleanly");
        QTest::addColumn<bool>("sqliteCrash");
        QTest::newRow("the last run ended cleanly") << true << false;
        QTest::newRow("the last run did not end cleanly") << false << false;
        QTest::newRow("a crash in SQLite, then a clean end") << true << true;
    }

    void wholeFileIsCheckedOnlyWithAReasonAndOffTheMainThread()
    {
        QFETCH(bool, endedCleanly);
        QFETCH(bool, sqliteCrash);
        GuardHome home;
        makeDatabaseWithBackup(home);
        const QString database = home.dataPath(QStringLiteral("murmela.sqlite"));
        // A file too large to be checked whole at the start.
        Guard::setCheckedAtStartBytesForTesting(0);
        // The last run.
        Guard::bootstrap();
        // Without this call the run stays marked as in progress, and the next start takes that as
        // an unclean end.
        if (endedCleanly)
            Guard::endRun();
        Guard::resetForTesting();
        // Set again for the second run, so that its start, too, leaves the whole check to the
        // background.
        Guard::setCheckedAtStartBytesForTesting(0);
        if (sqliteCrash) {
            writeReport(QStringLiteral("Murmela-sql.ips"), QStringLiteral("SQL"),
                QDateTime::currentDateTimeUtc().addSecs(-10), QStringLiteral("EXC_BAD_ACCESS"),
                {QStringLiteral("sqlite3VdbeExec")});
        }
        // Past the header and schema: only the whole check finds it.
        damage(database, 4096 + 8, QByteArray(2048, '\x5a'));

        Guard::bootstrap();
        QVERIFY(quarantined(home).isEmpty());
        QVERIFY(!Guard::state().sqliteRepairPending);
        QVERIFY(!Guard::breaker(Subsystem::clipboardDatabase));
        // Either reason is enough: a run that didn't end cleanly, or a crash report pointing at
        // SQLite even though the run did.
        const bool wanted = !endedCleanly || sqliteCrash;
        QCOMPARE(Guard::backgroundCheckWanted(), wanted);

        QSemaphore entered;
        QSemaphore release;
        QThread *checkThread = nullptr;
        // Runs on the check's thread and holds it there until the test releases it. The thread
        // pointer is stored before entered is released and read only after it is acquired, so the
        // semaphore orders the two accesses.
        Guard::setBackgroundCheckGateForTesting([&] {
            checkThread = QThread::currentThread();
            entered.release();
            release.acquire();
        });
        Guard::startPeriodicMonitoring();
        // With no reason to check, no thread starts and the damage goes unnoticed in this run, so
        // no repair may be pending at its end.
        if (!wanted) {
            QVERIFY(!Guard::backgroundCheckRunning());
            Guard::endRun();
            QVERIFY(!Guard::state().sqliteRepairPending);
            QVERIFY(!Guard::state().runInProgress);
            return;
        }
        // The monitoring returned while the check waits on its own thread.
        QVERIFY(entered.tryAcquire(1, 10000));
        QVERIFY(Guard::backgroundCheckRunning());
        QVERIFY(checkThread != QThread::currentThread());
        release.release();
        // The waiting form of the macro keeps this thread's events running, which the repair needs
        // in order to follow here once the check has finished.
        QTRY_VERIFY(!Guard::backgroundCheckRunning());
        // The stores hold the file: the repair follows on the main thread.
        QTRY_VERIFY(!quarantined(home).isEmpty());
        QVERIFY(!Guard::repairRequested());
        Guard::endRun();
        QVERIFY(!Guard::state().runInProgress);
    }

    void aCancelledCheckFindsNothing()
    {
        GuardHome home;
        makeDatabaseWithBackup(home);
        const QString database = home.dataPath(QStringLiteral("murmela.sqlite"));
        damage(database, 4096 + 8, QByteArray(2048, '\x5a'));
        std::atomic_bool cancelled = true;
        // A cancelled check must answer unknown, even though the file is damaged, so that stopping
        // one is never taken for a finding. The next two lines show the difference on the same
        // file: the whole check reaches the damaged page, the probe does not.
        QCOMPARE(Guard::checkDatabase(database, &cancelled), Guard::Health::unknown);
        QCOMPARE(Guard::checkDatabase(database), Guard::Health::damaged);
        QCOMPARE(Guard::probeDatabase(database), Guard::Health::healthy);
    }

    void busyDatabaseIsNotDamage()
    {
        GuardHome home;
        const QString database = home.dataPath(QStringLiteral("murmela.sqlite"));
        // Made without WAL mode on purpose: there an exclusive transaction would still let readers
        // in, while with the default rollback journal it locks them out and the check can't read
        // the file.
        sqlite3 *db = openDatabase(database);
        QVERIFY(exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);"));
        QVERIFY(exec(db, "BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);"));
        QCOMPARE(Guard::checkDatabase(database), Guard::Health::unknown);
        // An unknown result must neither move the file aside nor count as a failure.
        Guard::bootstrap();
        QVERIFY(quarantined(home).isEmpty());
        QVERIFY(!Guard::breaker(Subsystem::clipboardDatabase));
        exec(db, "COMMIT;");
        sqlite3_close(db);
        QCOMPARE(Guard::checkDatabase(database), Guard::Health::healthy);
    }

    void missingBackupLeavesTheDatabaseInPlace()
    {
        GuardHome home;
        makeDatabaseWithBackup(home);
        QFile::remove(home.dataPath(QStringLiteral("murmela.sqlite.bak")));
        damage(home.dataPath(QStringLiteral("murmela.sqlite")), 0, QByteArray(100, 'x'));
        Guard::bootstrap();
        // With nothing to put in its place, the damaged file is left where it is. The finding
        // still counts as one failure.
        QVERIFY(quarantined(home).isEmpty());
        QVERIFY(readLog().contains(QStringLiteral("[INFO] Resilience: no murmela.sqlite.bak to restore")));
        QCOMPARE(Guard::breaker(Subsystem::clipboardDatabase)->failureCount, 1);
    }

    void logScanCountsEachLineOnce_data()
    {
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("classify");
        QTest::addColumn<int>("database");
        QTest::newRow("health failures are ignored")
            << QStringList {QStringLiteral("API health failed: SQLite")} << 0 << 0;
        // The line mentions the classify worker and a SQLite check, so it counts once for each of
        // the two breakers.
        QTest::newRow("one line, both workers")
            << QStringList {QStringLiteral("Clipboard classify skipped: quick_check")} << 1 << 1;
        // Of 15 errors the three oldest, all about SQLite, fall outside the last twelve, which
        // leaves 12 for classify and none for the database.
        QTest::newRow("only the last twelve") << (QStringList(3, QStringLiteral("SQLite busy"))
            + QStringList(12, QStringLiteral("Clipboard classify skipped")))
                                              << 12 << 0;
    }

    void logScanCountsEachLineOnce()
    {
        QFETCH(QStringList, errors);
        QFETCH(int, classify);
        QFETCH(int, database);
        GuardHome home;
        MurmelaLog::info(QStringLiteral("SQLite at info level does not count"));
        for (const QString &line : errors)
            MurmelaLog::error(line);
        MurmelaLog::flush();
        // A subsystem with no failures may have no breaker at all, which counts as 0.
        const auto count
            = [](Subsystem s) { return int(Guard::breaker(s).value_or(Guard::CircuitBreakerState {}).failureCount); };
        Guard::scanRecentLogErrors();
        QCOMPARE(count(Subsystem::clipboardClassify), classify);
        QCOMPARE(count(Subsystem::clipboardDatabase), database);
        // Later ticks, and a later process, do not count the same lines again; new lines count.
        Guard::scanRecentLogErrors();
        // How far the log has been read must be found again on disk, or the next scan would count
        // the old lines twice.
        Guard::resetForTesting();
        Guard::scanRecentLogErrors();
        QCOMPARE(count(Subsystem::clipboardDatabase), database);
        MurmelaLog::error(QStringLiteral("SQLite step failed"));
        MurmelaLog::flush();
        Guard::scanRecentLogErrors();
        QCOMPARE(count(Subsystem::clipboardDatabase), database + 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestResilienceGuard)
#include "tst_resilienceguard.moc"
