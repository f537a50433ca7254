// The quiet day's check itself: a test program that meets a notice, an [ERROR] line or a quit it
// did not expect fails, naming the test it came in; one that expected it passes. Each case plants its finding in a run
// of this program of its own (--planted <case>), as the application would in an end-to-end test.
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QtTest>

#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"
#include "support/QuietDay.h"
#include "support/TempHome.h"

using murmela::test::QuietDay;

namespace {

// One test function that plants what the case names, on a bus and in a home of its own.
class PlantedDay : public QObject
{
    Q_OBJECT

public:
    explicit PlantedDay(QString plant)
        : m_plant(std::move(plant))
    {
    }

    // Called with the status QTest::qExec returned, so the test has run and its findings are in
    // m_quiet by then; the result is the exit code the parent run checks.
    int judged(int status) { return m_quiet.judged(status); }

private Q_SLOTS:
    void aDay()
    {
        // Declared before the server, so it is destroyed after it.
        murmela::test::DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        murmela::test::FakeNotificationService server;
        QVERIFY(server.registerOn(bus.connect(QStringLiteral("server"))));
        server.setListener([this](const auto &notice) { m_quiet.noticed(notice); });
        murmela::test::TempHome home;
        const QString log = home.filePath(QStringLiteral("murmela.log"));

        // Both "expected ..." cases set both expectations, so one goes unmet in each: "expected
        // notice" plants no error line, yet its run must still exit with 0.
        if (m_plant.startsWith(QLatin1String("expected")))
            m_quiet.expectNotice(QStringLiteral("Planted .*"));
        if (m_plant.startsWith(QLatin1String("expected")))
            m_quiet.expectError(QStringLiteral("planted failure"));
        // Matched by ending, so that "notice" and "expected notice" plant the same thing and
        // differ only in what was expected.
        if (m_plant.endsWith(QLatin1String("notice"))) {
            // Sent by another client, as the application sends it, and judged as it comes.
            QDBusMessage notify = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("Notify"));
            // The arguments follow Notify's signature, susssasa{sv}i: the replaced id must be
            // unsigned, hence 0u, and the timeout a signed int.
            notify << QStringLiteral("Murmela") << 0u << QString() << QStringLiteral("Planted notice")
                   << QStringLiteral("nobody asked") << QStringList() << QVariantMap() << -1;
            // Not a blocking call: the server answering it lives in this same thread and needs the
            // event loop, which the next line runs.
            bus.connect(QStringLiteral("application")).asyncCall(notify);
            QTRY_COMPARE(server.received().size(), 1);
        }
        if (m_plant.endsWith(QLatin1String("error"))) {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("2026-12-31T10:00:00.000Z [INFO] Murmela started\n"
                       "2026-12-31T10:00:01.000Z [ERROR] planted failure\n");
            // Closing flushes the buffered lines, which readLog() could otherwise miss as it is
            // given only the path.
            file.close();
            m_quiet.readLog(log);
        }
        if (m_plant == QLatin1String("status")) {
            QProcess application;
            application.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
            QVERIFY(application.waitForFinished());
            m_quiet.ended(application);
        }
        if (m_plant == QLatin1String("clean")) {
            QProcess application;
            application.start(QStringLiteral("true"), QStringList());
            QVERIFY(application.waitForFinished());
            m_quiet.ended(application);
            // This case writes no log, so a path with nothing at it has to count as no finding.
            m_quiet.readLog(log);
        }
    }

private:
    QString m_plant;
    // A member and not a local of aDay(), since the server's listener writes to it and judged()
    // reads it after aDay() has returned.
    QuietDay m_quiet;
};

class TestQuietDay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPlantedFindingFailsTheTest_data()
    {
        QTest::addColumn<QString>("plant");
        // Empty when the run must pass; otherwise text its output must hold, which includes the
        // function name aDay().
        QTest::addColumn<QString>("failure");
        QTest::newRow("a notice nobody asked for")
            << QStringLiteral("notice")
            << QStringLiteral("FAIL!  : quiet day: aDay(): a notice the test did not ask for: \"Planted notice\"");
        QTest::newRow("an error line")
            << QStringLiteral("error")
            << QStringLiteral("FAIL!  : quiet day: aDay(): an [ERROR] line the test did not expect: planted failure");
        QTest::newRow("a quit with status 3") << QStringLiteral(
            "status") << QStringLiteral("FAIL!  : quiet day: aDay(): murmela quit with status 3, not 0");
        QTest::newRow("the notice expected") << QStringLiteral("expected notice") << QString();
        QTest::newRow("the error expected") << QStringLiteral("expected error") << QString();
        QTest::newRow("a clean quit") << QStringLiteral("clean") << QString();
    }

    // Runs this program again as a child, since a failure planted in this process would count
    // against this test itself.
    void aPlantedFindingFailsTheTest()
    {
        QFETCH(QString, plant);
        QFETCH(QString, failure);
        QProcess day;
        day.setProcessChannelMode(QProcess::MergedChannels);
        day.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--planted"), plant});
        QVERIFY(day.waitForFinished(60000));
        const QString output = QString::fromUtf8(day.readAll());
        // Checked first, as the exit code means nothing after a crash.
        QCOMPARE(day.exitStatus(), QProcess::NormalExit);
        if (failure.isEmpty()) {
            QVERIFY2(day.exitCode() == 0, qPrintable(output));
        } else {
            QVERIFY2(day.exitCode() != 0, qPrintable(output));
            // A non-zero exit alone could come from something else, such as a bus that did not
            // start; the text ties it to the planted finding.
            QVERIFY2(output.contains(failure), qPrintable(output));
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // A "--planted" with no case after it falls through to the ordinary tests.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--planted")); at >= 0 && at + 1 < arguments.size()) {
        // qExec gets the program name alone, because QTest would try to read "--planted" as an
        // option of its own.
        PlantedDay day(arguments.at(at + 1));
        // As the rigs' programs end.
        return day.judged(QTest::qExec(&day, {arguments.first()}));
    }
    TestQuietDay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quietday.moc"
