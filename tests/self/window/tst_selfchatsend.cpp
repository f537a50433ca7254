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
    // One send for each way the service can answer or fail: how many requests it got (never more
    // than one: no automatic resend, no plain request after one it may have read) and where the
    // text is afterwards, in the transcript with its reply or back in the field and the draft.
    void sends_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("service"); // "up", "down" (refuses connections), "holding" (never answers)
        QTest::addColumn<bool>("stopAtFirstDelta"); // the user presses stop once the first piece shows
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("reply"); // in the transcript; empty: the text is back in the field
        QTest::addColumn<bool>("whole"); // the reply is the service's whole answer, not what came of it
        // The keys of the notice's plain sentences (the service's words never show); none: no notice.
        QTest::addColumn<QStringList>("notice");
        const QByteArray answer = "data: " + SelfWindowFixture::reply(u"Hello"_s);
        const QString mayHaveArrived = u"self.error.mayHaveArrived"_s;
        // A delta, then a comment every 20 ms for ten seconds: the idle limit never fires.
        QList<QByteArray> trickle {"data: {\"delta\":\"Hel\"}"};
        for (int i = 0; i < 500; ++i)
            trickle.append(": still there");
        QTest::newRow("deltas then the answer")
            << FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: {\"delta\":\"lo\"}", ": keep-alive", answer})
            << u"up"_s << false << 1 << u"Hello"_s << true << QStringList();
        QTest::newRow("an answer that is no stream")
            << FakeResponse::raw(200, SelfWindowFixture::reply(u"Plain hello"_s), "application/json") << u"up"_s
            << false << 1 << u"Plain hello"_s << true << QStringList();
        // The service took the message: sending it again would show it twice.
        QTest::newRow("an error event") << FakeResponse::events(
            {"data: {\"delta\":\"Hel\"}", "data: {\"error\":\"overloaded\"}"})
                                        << u"up"_s << false << 1 << QString() << false
                                        << QStringList {u"compose.error.failed"_s};
        QTest::newRow("401 in the stream")
            << FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: {\"error\":\"401 unauthorized RAWBODY\"}"})
            << u"up"_s << false << 1 << QString() << false << QStringList {u"self.error.unauthorized"_s};
        QTest::newRow("a stream cut after deltas")
            << FakeResponse::events({"data: {\"delta\":\"Hel\"}"}) << u"up"_s << false << 1 << QString() << false
            << QStringList {u"compose.error.unreadable"_s, mayHaveArrived};
        QTest::newRow("refused") << FakeResponse() << u"down"_s << false << 0 << QString() << false
                                 << QStringList {u"compose.error.offline"_s};
        QTest::newRow("dropped after the request") << FakeResponse::hungUp() << u"up"_s << false << 1 << QString()
                                                   << false << QStringList {u"compose.error.offline"_s, mayHaveArrived};
        QTest::newRow("hung") << FakeResponse() << u"holding"_s << false << 1 << QString() << false
                              << QStringList {u"compose.error.timedOut"_s, mayHaveArrived};
        QTest::newRow("trickling, stopped")
            << FakeResponse::events(trickle, 20) << u"up"_s << true << 1 << u"Hel"_s << false << QStringList();
        QTest::newRow("trickling past the total limit") << FakeResponse::events(trickle, 20) << u"up"_s << false << 1
                                                        << u"Hel"_s << false << QStringList {u"self.error.replyCut"_s};
        QTest::newRow("a 5xx is not sent again") << SelfWindowFixture::failure(502, "gateway") << u"up"_s << false << 1
                                                 << QString() << false << QStringList {u"compose.error.failed"_s};
        QTest::newRow("a refusal is not sent again")
            << SelfWindowFixture::failure(400, "message too long") << u"up"_s << false << 1 << QString() << false
            << QStringList {u"compose.error.failed"_s};
    }
    void sends()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, service);
        QFETCH(bool, stopAtFirstDelta);
        QFETCH(int, posts);
        QFETCH(QString, reply);
        QFETCH(bool, whole);
        QFETCH(QStringList, notice);
        SelfWindowFixture rig;
        rig.service.addRoute("POST", u"/self/chat"_s, answer);
        if (service == u"down")
            rig.service.stop();
        if (service == u"holding")
            rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        auto model = rig.model();
        // Short limits, so that a hung service and an endless stream end within the test.
        model->setReplyLimits({service == u"holding" ? 300 : SelfClient::kTimeoutMs, 1500});
        model->setChatInput(u"  Hi there\n"_s);
        QSignalSpy streamedSignals(model.get(), &SelfWindowModel::streamingChanged);
        connect(model.get(), &SelfWindowModel::streamingChanged, model.get(), [&] {
            if (stopAtFirstDelta && model->streamingContent().value_or(QString()).contains(u"Hel"_s))
                model->stopChat();
        });
        runTask(model->sendChat());

        const QList<RecordedRequest> chats = chatRequests(rig.service);
        QCOMPARE(chats.size(), posts);
        if (posts > 0)
            QCOMPARE(chats.first().jsonBody().value(u"message"_s).toString(), u"Hi there"_s);
        QVERIFY(!model->busy());
        QVERIFY(!model->streamingContent());
        QVERIFY(streamedSignals.count() >= 2);
        // However it ended, no send is left pending on disk.
        QVERIFY(!SelfCompanionDraftStore::pending());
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
            QCOMPARE(model->messages().at(1).role, u"assistant"_s);
            QCOMPARE(model->messages().at(1).content, reply);
            QCOMPARE(model->lastAssistantReply(), reply);
            QCOMPARE(model->chatInput(), QString());
            QCOMPARE(SelfCompanionDraftStore::load(), QString());
            QCOMPARE(model->followUpQuestions(), whole ? QStringList {u"And then?"_s} : QStringList());
            QCOMPARE(model->contextFlags(), whole ? std::optional(u"Life \u00B7 Mind"_s) : std::nullopt);
        }
        QStringList sentences;
        for (const QString &key : notice)
            sentences.append(uitext::t(key));
        QCOMPARE(model->sectionNotes(), notice.isEmpty() ? std::nullopt : std::optional(sentences.join(u' ')));
    }

    // A send the service held when the last run ended (pending on disk, as a quit or a kill
    // leaves it): shown again as not sent with its text in the field, unless the service's history
    // holds it.
    void anUnansweredSendIsShownAgain_data()
    {
        QTest::addColumn<bool>("inHistory");
        QTest::addColumn<QString>("draft"); // typed before the last run ended
        QTest::newRow("not in the history") << false << QString();
        QTest::newRow("not in the history, a draft beside it") << false << u"and the roses"_s;
        QTest::newRow("in the history") << true << QString();
    }
    void anUnansweredSendIsShownAgain()
    {
        QFETCH(bool, inHistory);
        QFETCH(QString, draft);
        SelfWindowFixture rig;
        const QString text = u"Water the beans?"_s;
        QJsonArray items {SelfWindowFixture::message(u"h1"_s, u"assistant"_s, u"Good morning"_s)};
        if (inHistory)
            items.append(SelfWindowFixture::message(u"h2"_s, u"user"_s, text));
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(items), SelfWindowFixture::persona());
        // As a new start finds them: on disk only.
        SelfCompanionDraftStore::setMemoryDraft(QString());
        SelfCompanionDraftStore::setPending(text);
        SelfCompanionDraftStore::save(draft);
        auto model = rig.model();
        runTask(model->reload());

        QVERIFY(!SelfCompanionDraftStore::pending());
        const QString field = inHistory ? draft : (draft.isEmpty() ? text : text + u'\n' + draft);
        QCOMPARE(model->chatInput(), field);
        QCOMPARE(SelfCompanionDraftStore::load(), field);
        const SelfClient::ChatMessage &last = model->messages().last();
        QCOMPARE(model->isNotSent(last.id), !inHistory);
        QCOMPARE(last.content, text);
        QCOMPARE(chatRequests(rig.service).size(), 0);

        if (!inHistory) {
            // Sent again, it is one message: the copy shown as not sent goes.
            rig.service.addRoute(
                "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Yes"_s)}));
            runTask(model->sendChat());
            QCOMPARE(chatRequests(rig.service).size(), 1);
            const auto notSent = std::count_if(model->messages().cbegin(), model->messages().cend(),
                [&](const SelfClient::ChatMessage &message) { return model->isNotSent(message.id); });
            QCOMPARE(notSent, 0);
            QCOMPARE(model->messages().last().content, u"Yes"_s);
        }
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
