#include <QtTest>

#include "foundation/L10n/UiText.h"
#include "self/window/SelfCompanionDraftStore.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "SelfWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

QList<RecordedRequest> chatRequests(const FakeService &service)
{
    QList<RecordedRequest> chats;
    for (const RecordedRequest &request : service.requests()) {
        if (request.method == "POST" && request.path == u"/self/chat")
            chats.append(request);
    }
    return chats;
}

} // namespace

class TestSelfChatSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sends_data()
    {
        QTest::addColumn<FakeResponse>("streamed"); // the answer to the streamed request
        QTest::addColumn<FakeResponse>("plain"); // the answer to the plain request
        QTest::addColumn<bool>("fellBack"); // whether the plain request was made
        QTest::addColumn<QString>("reply"); // empty: the message was withdrawn
        // The key of the notice's plain sentence (the service's words never show); empty: no notice.
        QTest::addColumn<QString>("notice");
        const QByteArray answer = "data: " + SelfWindowFixture::reply(u"Hello"_s);
        const FakeResponse plain
            = FakeResponse::raw(200, SelfWindowFixture::reply(u"Plain hello"_s), "application/json");
        QTest::newRow("deltas then the answer")
            << FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: {\"delta\":\"lo\"}", ": keep-alive", answer})
            << plain << false << u"Hello"_s << QString();
        // The service took the message: sending it again would show it twice.
        QTest::newRow("an error event") << FakeResponse::events(
            {"data: {\"delta\":\"Hel\"}", "data: {\"error\":\"overloaded\"}"})
                                        << plain << false << QString() << u"compose.error.failed"_s;
        QTest::newRow("a stream cut after deltas") << FakeResponse::events({"data: {\"delta\":\"Hel\"}"}) << plain
                                                   << false << QString() << u"compose.error.unreadable"_s;
        QTest::newRow("connection dropped before an answer")
            << FakeResponse::hungUp() << plain << true << u"Plain hello"_s << QString();
        QTest::newRow("a 5xx, then the plain request")
            << SelfWindowFixture::failure(502, "gateway") << plain << true << u"Plain hello"_s << QString();
        QTest::newRow("both failing") << FakeResponse::hungUp() << SelfWindowFixture::failure(500, "service down")
                                      << true << QString() << u"compose.error.failed"_s;
        QTest::newRow("a refusal is not sent again") << SelfWindowFixture::failure(400, "message too long") << plain
                                                     << false << QString() << u"compose.error.failed"_s;
    }
    void sends()
    {
        QFETCH(FakeResponse, streamed);
        QFETCH(FakeResponse, plain);
        QFETCH(bool, fellBack);
        QFETCH(QString, reply);
        QFETCH(QString, notice);
        SelfWindowFixture rig;
        rig.service.setHandler("POST", u"/self/chat"_s, [&](const RecordedRequest &request) {
            return request.jsonBody().value(u"stream"_s).toBool() ? streamed : plain;
        });
        auto model = rig.model();
        model->setChatInput(u"  Hi there\n"_s);
        QSignalSpy streamedSignals(model.get(), &SelfWindowModel::streamingChanged);
        runTask(model->sendChat());

        const QList<RecordedRequest> chats = chatRequests(rig.service);
        const auto plainCount = std::count_if(chats.cbegin(), chats.cend(),
            [](const RecordedRequest &request) { return !request.jsonBody().contains(u"stream"_s); });
        QCOMPARE(plainCount, fellBack ? 1 : 0);
        QCOMPARE(chats.first().jsonBody().value(u"message"_s).toString(), u"Hi there"_s);
        QVERIFY(!model->busy());
        QVERIFY(!model->streamingContent());
        QVERIFY(streamedSignals.count() >= 2);
        if (reply.isEmpty()) {
            // Withdrawn: the text is back in the input and in the draft, for sending again.
            QVERIFY(model->messages().isEmpty());
            QCOMPARE(model->chatInput(), u"Hi there"_s);
            QCOMPARE(SelfCompanionDraftStore::load(), u"Hi there"_s);
        } else {
            QCOMPARE(model->messages().size(), 2);
            const SelfClient::ChatMessage &mine = model->messages().at(0);
            QVERIFY(mine.id.startsWith(u"local-u-"_s));
            QCOMPARE(mine.role, u"user"_s);
            QCOMPARE(mine.content, u"Hi there"_s);
            QCOMPARE(model->messages().at(1).content, reply);
            QCOMPARE(model->lastAssistantReply(), reply);
            QCOMPARE(model->chatInput(), QString());
            QCOMPARE(model->followUpQuestions(), QStringList {u"And then?"_s});
            // Only a streamed reply names the context it used.
            QCOMPARE(model->contextFlags().has_value(), !fellBack);
            if (!fellBack)
                QCOMPARE(*model->contextFlags(), u"Life \u00B7 Mind"_s);
        }
        QCOMPARE(model->sectionNotes(), notice.isEmpty() ? std::nullopt : std::optional(uitext::t(notice)));
    }

    void nothingIsSent_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("notice");
        QTest::newRow("blank input") << u" \n\t"_s << true << false << false;
        QTest::newRow("signed out") << u"Hello"_s << false << false << false;
        QTest::newRow("blocked") << u"Hello"_s << true << true << true;
    }
    void nothingIsSent()
    {
        QFETCH(QString, input);
        QFETCH(bool, signedIn);
        QFETCH(bool, blocked);
        QFETCH(bool, notice);
        SelfWindowFixture rig;
        rig.answerReload(blocked ? SelfWindowFixture::failure(403, "training opt-out") : SelfWindowFixture::brief(),
            SelfWindowFixture::history(), SelfWindowFixture::persona());
        auto model = rig.model();
        runTask(model->reload());
        rig.signedIn = signedIn;
        model->setChatInput(input);
        runTask(model->sendChat());
        QVERIFY(chatRequests(rig.service).isEmpty());
        QCOMPARE(model->chatInput(), input);
        QVERIFY(model->messages().isEmpty());
        QCOMPARE(model->sectionNotes().has_value(), notice);
    }

    void aRecognisedCommandRunsAndTheMessageStillGoes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("send email") << u"send_email"_s << true;
        QTest::newRow("remind me") << u"remind_me"_s << false;
    }
    void aRecognisedCommandRunsAndTheMessageStillGoes()
    {
        QFETCH(QString, type);
        QFETCH(bool, confirms);
        SelfWindowFixture rig;
        rig.service.addRoute(
            "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Done"_s)}));
        const SelfAction command {u"a-1"_s, u"Do it"_s, u"bolt"_s, type, {}, {}, u"the text"_s, {}};
        rig.extra.parseCommand = [command](const QString &) { return std::optional(command); };
        QList<SelfAction> executed;
        rig.extra.executeAction = [&executed](SelfAction action) -> QCoro::Task<std::optional<QString>> {
            executed.append(action);
            co_return u"Reminder created"_s;
        };
        auto model = rig.model();
        model->setChatInput(u"send email to Ana about Friday"_s);
        runTask(model->sendChat());
        QCOMPARE(chatRequests(rig.service).size(), 1);
        QCOMPARE(model->pendingAction().has_value(), confirms);
        QCOMPARE(executed.size(), confirms ? 0 : 1);
        QCOMPARE(model->actionResult().has_value(), !confirms);

        if (confirms) {
            // Confirming clears the question before the action runs.
            runTask(model->runAction(*model->pendingAction()));
            QVERIFY(!model->pendingAction());
            QCOMPARE(executed, QList<SelfAction> {command});
        }
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfChatSend)
#include "tst_selfchatsend.moc"
