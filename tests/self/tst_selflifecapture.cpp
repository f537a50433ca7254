/*
 * Runs a voice note's capture into Self life against a local service and checks what is requested,
 * synced and logged. The expected path is: read the life status, sync the notes, post the note's
 * id, then log the notebook it went to. A missing token, a switched-off setting or a failed sync
 * ends that path early. The fixture supplies the host and the sync step, and is rebuilt before
 * each row so that counters and tokens do not carry over.
 */
#include <QtTest>

#include "base/Error.h"
#include "self/delivery/SelfLifeCapture.h"
#include "self/SelfTestHost.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace murmela::test::self;

class TestSelfLifeCapture : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_fake;
    SelfTestHost m_host;
    int m_syncs = 0;
    bool m_syncFails = false;

    SelfLifeCapture::Environment environment()
    {
        SelfLifeCapture::Environment env;
        env.host = &m_host;
        // Counts the call before it can fail, so a failed sync is counted too. As this is a
        // coroutine, the throw is stored in the task and surfaces where capture() awaits it, just
        // as a real sync failure would.
        env.syncNotes = [this](QString, QString) -> QCoro::Task<void> {
            ++m_syncs;
            if (m_syncFails)
                throw Error(QStringLiteral("SyncService"), -1, QStringLiteral("offline"));
            co_return;
        };
        return env;
    }

    // The lines the capture wrote to the log.
    QStringList captureLines() const
    {
        QStringList lines;
        // Other code writes to the same log, so only lines with the capture's own wording are
        // picked out.
        for (const QString &line : loggedText().split(u'\n'))
            if (line.contains(QLatin1String("Life voice capture")))
                lines.append(line);
        return lines;
    }

private Q_SLOTS:
    void init()
    {
        // Emptied first on purpose: a plain assignment would construct the new home before
        // destroying the old one, and the old one's clean-up would then run over the new one's
        // set-up.
        m_home.reset();
        m_home = std::make_unique<TempHome>();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_host = SelfTestHost();
        m_host.base = m_fake->baseUrl(QStringLiteral("/v1")).toString();
        m_syncs = 0;
        m_syncFails = false;
    }

    void cleanup() { m_home.reset(); }

    void signedOutSendsNothing()
    {
        // Without a token not even the status is asked for: the service sees no request at all and
        // the sync step is not reached.
        m_host.token.reset();
        runTask(SelfLifeCapture::capture(u"n1"_qs, environment()));
        QVERIFY(m_fake->requests().isEmpty());
        QCOMPARE(m_syncs, 0);
        QVERIFY(captureLines().isEmpty());
    }

    void theStatusDecides_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("syncFails");
        QTest::addColumn<int>("captures");
        QTest::addColumn<QString>("line");
        const QByteArray on
            = R"({"enabled":true,"sync_notes":true,"sync_history":true,"cloud_sync":true,"source_count":1})";
        // The first three rows each turn off one of enabled, sync_notes and cloud_sync and leave
        // the rest on, so any one of them alone is enough to stop the post.
        QTest::newRow("life off") << QByteArray(
            R"({"enabled":false,"sync_notes":true,"sync_history":true,"cloud_sync":true,"source_count":1})")
                                  << QByteArray() << false << 0 << QString();
        QTest::newRow("notes off") << QByteArray(
            R"({"enabled":true,"sync_notes":false,"sync_history":true,"cloud_sync":true,"source_count":1})")
                                   << QByteArray() << false << 0 << QString();
        QTest::newRow("cloud off") << QByteArray(
            R"({"enabled":true,"sync_notes":true,"sync_history":true,"cloud_sync":false,"source_count":1})")
                                   << QByteArray() << false << 0 << QString();
        // The notes have to be synced before the capture is posted. A failed sync therefore means
        // no post, and its error text ends up in the log line.
        QTest::newRow("sync fails") << on << QByteArray() << true << 0 << u"Life voice capture skipped: offline"_qs;
        QTest::newRow("ingested") << on << QByteArray(R"({"ingested":true,"notebook_id":"nb"})") << false << 1
                                  << u"Life voice capture: note n1 \u2192 notebook nb"_qs;
        // An answer without a notebook id still counts as ingested; the line then ends in the
        // arrow and a space.
        QTest::newRow("ingested, no notebook") << on << QByteArray(R"({"ingested":true})") << false << 1
                                               << u"Life voice capture: note n1 \u2192 notebook "_qs;
        // The post is made but the service declines it, and that leaves no line in the log.
        QTest::newRow("not ingested") << on << QByteArray(R"({"ingested":false,"reason":"dup"})") << false << 1
                                      << QString();
    }

    void theStatusDecides()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, syncFails);
        QFETCH(int, captures);
        QFETCH(QString, line);
        m_syncFails = syncFails;
        // Lines already in the log are counted first, so that only those added by this row are
        // compared.
        const int before = int(captureLines().size());
        m_fake->addRoute("GET", QStringLiteral("/v1/self/life"), FakeResponse::raw(200, status, "application/json"));
        m_fake->addRoute(
            "POST", QStringLiteral("/v1/self/life/capture/note"), FakeResponse::raw(200, answer, "application/json"));
        runTask(SelfLifeCapture::capture(u"n1"_qs, environment()));
        QCOMPARE(m_fake->count("GET", QStringLiteral("/v1/self/life")), 1);
        const auto posted = m_fake->requests("POST", QStringLiteral("/v1/self/life/capture/note"));
        QCOMPARE(posted.size(), captures);
        if (captures)
            QCOMPARE(posted.first().jsonBody().value(QStringLiteral("note_id")).toString(), u"n1"_qs);
        const QStringList lines = captureLines().mid(before);
        QCOMPARE(lines.size(), line.isEmpty() ? 0 : 1);
        // Compared from the end, so whatever the logger puts in front of the text does not matter.
        if (!line.isEmpty())
            QVERIFY2(lines.first().endsWith(line), qPrintable(lines.first()));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfLifeCapture)
#include "tst_selflifecapture.moc"
