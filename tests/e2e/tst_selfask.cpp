// The real murmela in a temporary home on an X display of the test's own: the selection handed to
// `murmela --service ask-self` waits in the Self outbox, with its mode, while it cannot be sent,
// and the next launch's drain sends it once.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtTest>

#include "account/AuthTokenStorage.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "foundation/SingleInstance.h"
#include "support/DesktopSession.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/QuietDay.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

namespace {

QString readLog()
{
    QFile file(murmela::MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool primaryListens()
{
    QLocalSocket socket;
    socket.connectToServer(murmela::SingleInstance::socketPath());
    return socket.waitForConnected(200);
}

QJsonArray outbox(const murmela::test::TempHome &home)
{
    QFile file(home.filePath(QStringLiteral(".murmela/self_outbox.json")));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

// The selection handed to the running copy's ask-self entry; true when the entry exited cleanly.
bool askSelf()
{
    QProcess entry;
    QSignalSpy finished(&entry, &QProcess::finished);
    entry.start(QStringLiteral(MURMELA_EXECUTABLE), {QStringLiteral("--service"), QStringLiteral("ask-self")});
    // This process's loop must run meanwhile: it owns the selection the running copy reads.
    if (!entry.waitForStarted() || !finished.wait(30000))
        return false;
    return entry.exitStatus() == QProcess::NormalExit && entry.exitCode() == 0;
}

} // namespace

class TestSelfAsk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSelectionWaitsInTheOutbox()
    {
        murmela::test::TempHome home;
        expectTheBareDesktop();
        const QString words = QStringLiteral("What did I promise Ana about the garden?");
        // Owned by this process: the running copy asks for it while this test's loop runs.
        QGuiApplication::clipboard()->setText(words, QClipboard::Selection);
        QProcess primary;
        primary.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
        QVERIFY(primary.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(primaryListens(), 30000);

        QVERIFY(askSelf());

        QTRY_COMPARE_WITH_TIMEOUT(outbox(home).size(), 1, 20000);
        const QJsonObject waiting = outbox(home).first().toObject();
        QCOMPARE(waiting.value(QStringLiteral("text")).toString(), words);
        QCOMPARE(waiting.value(QStringLiteral("mode")).toString(), QStringLiteral("reflect"));
        QCOMPARE(waiting.value(QStringLiteral("attempts")).toInt(), 0);
        QCOMPARE(QFileInfo(home.filePath(QStringLiteral(".murmela/self_outbox.json"))).permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
        // The log counts the words, never shows them.
        QVERIFY(readLog().contains(QStringLiteral("Service ask-self:")));
        QVERIFY(!readLog().contains(words));

        QCOMPARE(primary.state(), QProcess::Running);
        const QString loud = m_quiet.quit(primary, murmela::MurmelaLog::logFilePath());
        QVERIFY2(loud.isEmpty(), qPrintable(loud));
        // Still there for the next launch.
        QCOMPARE(outbox(home).size(), 1);
    }

    void aFailedSendGoesAtTheNextLaunch()
    {
        murmela::test::TempHome home;
        expectTheBareDesktop();
        murmela::test::FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", QStringLiteral("/v1/auth/me"),
            murmela::test::FakeResponse::json(
                200, QJsonObject {{QStringLiteral("email"), QStringLiteral("e@example.org")}}));
        int chatStatus = 503;
        service.setHandler("POST", QStringLiteral("/v1/self/chat"), [&chatStatus](const auto &) {
            return murmela::test::FakeResponse::raw(chatStatus,
                chatStatus == 200 ? R"({"answer":"a","mode":"reflect","message_id":"m"})" : "busy", "application/json");
        });
        QVERIFY(murmela::Paths::ensureDir(murmela::Paths::dataDir()));
        QFile config(murmela::Paths::dataDir() + QStringLiteral("/config.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QJsonDocument(
            QJsonObject {{QStringLiteral("api_base_url"), service.baseUrl(QStringLiteral("/v1")).toString()},
                {QStringLiteral("config_schema_version"),
                    1}}).toJson());
        config.close();
        murmela::AuthTokenStorage::saveToFile(
            {murmela::test::fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("e@example.org")});
        const QString words = QStringLiteral("Which seeds did I order in March?");
        QGuiApplication::clipboard()->setText(words, QClipboard::Selection);
        const auto sent = [&service] {
            QStringList texts;
            for (const auto &request : service.requests("POST", QStringLiteral("/v1/self/chat")))
                texts.append(request.jsonBody().value(QStringLiteral("message")).toString());
            return texts;
        };

        QProcess primary;
        primary.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
        QVERIFY(primary.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(primaryListens(), 30000);
        QVERIFY(askSelf());
        // Signed in, the chat busy: queued before it is tried, tried once, then kept with its failure.
        QTRY_COMPARE_WITH_TIMEOUT(sent(), QStringList {words}, 20000);
        const auto failedOnce = [&home] {
            const QJsonArray entries = outbox(home);
            return entries.size() == 1 && entries.first().toObject().value(QStringLiteral("lastError")).isString()
                && entries.first().toObject().value(QStringLiteral("attempts")).toInt() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(failedOnce(), 20000);
        QString loud = m_quiet.quit(primary, murmela::MurmelaLog::logFilePath());
        QVERIFY2(loud.isEmpty(), qPrintable(loud));

        chatStatus = 200;
        service.clearRequests();
        primary.start(QStringLiteral(MURMELA_EXECUTABLE), QStringList());
        QVERIFY(primary.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(outbox(home).size(), 0, 30000);
        QCOMPARE(sent(), QStringList {words});
        loud = m_quiet.quit(primary, murmela::MurmelaLog::logFilePath());
        QVERIFY2(loud.isEmpty(), qPrintable(loud));
        QCOMPARE(sent(), QStringList {words});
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

int main(int argc, char **argv)
{
    // The selection belongs to the display: on one of its own, no other test's copy takes it.
    murmela::test::DesktopSession desktop(murmela::test::DesktopSession::Parts::displayOnly);
    if (!desktop.isValid()) {
        qCritical("FAIL: the test desktop did not start: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    QGuiApplication app(argc, argv);
    murmela::test::settleTestEnvironment();
    TestSelfAsk test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_selfask.moc"
