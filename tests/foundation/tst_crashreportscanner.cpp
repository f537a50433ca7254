/*
 * Checks how crash report files are found and parsed. A report is one line of JSON as header
 * followed by a JSON body, which the helpers here assemble and write with a chosen modification
 * time. The listing test fills the reports folder and checks selection and order by file time; the
 * table test parses single files and checks which source supplies a field when the preferred one
 * is missing.
 */
#include <QtTest>

#include "foundation/CrashReportScanner.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::CrashReportScanner;

namespace {

// The symbols expected from this are first, second, first: empty and missing names are skipped, a
// thread without frames adds nothing, and a name repeated in another thread is kept.
const char *const kBody = R"({
  "uptime" : 1200,
  "incident" : "BODY-ID",
  "exception" : {"type" : "EXC_BAD_ACCESS", "signal" : "SIGSEGV"},
  "threads" : [{"frames" : [{"symbol" : "first"}, {"symbol" : ""}, {"imageOffset" : 4}, {"symbol" : "second"}]},
               {"id" : 2},
               {"frames" : [{"symbol" : "first"}]}]
}
)";

// An empty argument leaves its field out. Compact output has no line breaks, so the added newline
// is what divides header and body.
QByteArray header(const QString &timestamp, const QString &incident = QStringLiteral("HEADER-ID"))
{
    QJsonObject object {{QStringLiteral("app_name"), QStringLiteral("Murmela")}};
    if (!timestamp.isEmpty())
        object.insert(QStringLiteral("timestamp"), timestamp);
    if (!incident.isEmpty())
        object.insert(QStringLiteral("incident_id"), incident);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QString write(const QString &folder, const QString &name, const QByteArray &content,
    const QDateTime &modified = QDateTime::currentDateTimeUtc())
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    // Flushed before the time is set, since buffered data written later would renew the
    // modification time.
    file.flush();
    file.setFileTime(modified, QFileDevice::FileModificationTime);
    return path;
}

} // namespace

class TestCrashReportScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsOnlyRecentReportsOfThisApplicationNewestFileFirst()
    {
        // Must exist before the reports folder is looked up, as the path lies inside it.
        murmela::test::TempHome home;
        QCOMPARE(CrashReportScanner::recentMurmelaCrashes(72).size(), 0); // no folder yet
        const QString folder = CrashReportScanner::reportsDirectory();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(folder.startsWith(home.path() + QStringLiteral("/.local/state/Murmela/")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The body's incident wins over the header's, so it is removed here to let the letters A
        // to F tell the files apart.
        const QByteArray bodyWithout = QByteArray(kBody).replace("\"incident\" : \"BODY-ID\",", "");
        // Header times in the opposite order of the file times: the file times decide.
        write(folder, QStringLiteral("Murmela-older.ips"),
            header(QStringLiteral("2026-01-02 10:00:00.000 +0000"), QStringLiteral("A")) + bodyWithout,
            now.addSecs(-3600));
        write(folder, QStringLiteral("Murmela-newer.ips"),
            header(QStringLiteral("2026-01-01 10:00:00.000 +0000"), QStringLiteral("B")) + bodyWithout,
            now.addSecs(-60));
        // 73 hours old, one more than the 72 asked for.
        write(folder, QStringLiteral("Murmela-stale.ips"), header({}, QStringLiteral("C")) + bodyWithout,
            now.addSecs(-73 * 3600));
        // Name matching respects case in both prefix and extension, so this file and the next are
        // passed over.
        write(folder, QStringLiteral("murmela-lower.ips"), header({}, QStringLiteral("D")) + bodyWithout);
        write(folder, QStringLiteral("Murmela-upper.IPS"), header({}, QStringLiteral("E")) + bodyWithout);
        write(folder, QStringLiteral("Murmela-other.txt"), header({}, QStringLiteral("F")) + bodyWithout);
        write(folder, QStringLiteral("Murmela-broken.ips"), "not a report\nat all\n");

        const auto crashes = CrashReportScanner::recentMurmelaCrashes(72);
        QCOMPARE(crashes.size(), 2);
        QCOMPARE(crashes.at(0).incidentID, QStringLiteral("B"));
        QCOMPARE(crashes.at(1).incidentID, QStringLiteral("A"));
        // Half an hour is 1800 seconds: the file from 60 seconds ago stays, the one from 3600
        // drops out.
        QCOMPARE(CrashReportScanner::recentMurmelaCrashes(0.5).size(), 1);
    }

    void parsesAReport_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("incident");
        QTest::addColumn<QDateTime>("timestamp");
        QTest::addColumn<QString>("exception");
        QTest::addColumn<QStringList>("symbols");

        // Has to equal the fallback in parsesAReport, which is what the parser is given.
        const QDateTime fallback(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
        const QStringList symbols {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("first")};
        const QByteArray body(kBody);
        QTest::newRow("three fractional digits, offset")
            << header(QStringLiteral("2026-03-04 05:06:07.891 +0200")) + body << true << "BODY-ID"
            << QDateTime(QDate(2026, 3, 4), QTime(3, 6, 7, 891), Qt::UTC) << "EXC_BAD_ACCESS" << symbols;
        // A fraction is read by place value, so .89 is 890 ms. The offset is subtracted: 05:06
        // minus -01:30 gives 06:36 UTC.
        QTest::newRow("two fractional digits")
            << header(QStringLiteral("2026-03-04 05:06:07.89 -0130")) + body << true << "BODY-ID"
            << QDateTime(QDate(2026, 3, 4), QTime(6, 36, 7, 890), Qt::UTC) << "EXC_BAD_ACCESS" << symbols;
        // A time without a fraction is refused as a whole, though its date is readable.
        QTest::newRow("no fraction falls back to the file time")
            << header(QStringLiteral("2026-03-04 05:06:07 +0000")) + body << true << "BODY-ID" << fallback
            << "EXC_BAD_ACCESS" << symbols;
        QTest::newRow("incident from the header")
            << header({}) + QByteArray(kBody).replace("\"incident\" : \"BODY-ID\",", "") << true << "HEADER-ID"
            << fallback << "EXC_BAD_ACCESS" << symbols;
        // Last resort for the incident: the file name without its extension.
        QTest::newRow("incident from the file name")
            << header({}, {}) + QByteArray(kBody).replace("\"incident\" : \"BODY-ID\",", "") << true << "Murmela-case"
            << fallback << "EXC_BAD_ACCESS" << symbols;
        QTest::newRow("exception without type, no threads")
            << header({}) + QByteArray("{\n  \"procName\" : \"murmela\",\n  \"exception\" : {\"signal\" : 11}\n}\n")
            << true << "HEADER-ID" << fallback << "unknown" << QStringList();
        QTest::newRow("body opening with incident") << header({}) + QByteArray("{\n  \"incident\" : \"X\"\n}") << true
                                                    << "X" << fallback << "unknown" << QStringList();
        QTest::newRow("header only") << header({}).trimmed() << false << "" << QDateTime() << "" << QStringList();
        // Valid JSON is not enough; the body must open with a known key, such as uptime, incident
        // or procName in the rows above.
        QTest::newRow("unknown body start")
            << header({}) + QByteArray("{\n  \"other\" : 1\n}") << false << "" << QDateTime() << "" << QStringList();
        QTest::newRow("body not JSON") << header({}) + QByteArray("{\n  \"uptime\" : \n") << false << "" << QDateTime()
                                       << "" << QStringList();
        QTest::newRow("not UTF-8") << header({}) + QByteArray("{\n  \"uptime\" : \"\xff\"\n}") << false << ""
                                   << QDateTime() << "" << QStringList();
    }

    void parsesAReport()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, parsed);
        QTemporaryDir folder;
        const QDateTime fallback(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
        const auto signature
            = CrashReportScanner::parse(write(folder.path(), QStringLiteral("Murmela-case.ips"), content), fallback);
        QCOMPARE(signature.has_value(), parsed);
        if (!parsed)
            return;
        QTEST(signature->incidentID, "incident");
        QTEST(signature->timestamp, "timestamp");
        QTEST(signature->exceptionType, "exception");
        QTEST(signature->faultingSymbols, "symbols");
    }
};

MURMELA_TEST_GUILESS_MAIN(TestCrashReportScanner)
#include "tst_crashreportscanner.moc"
