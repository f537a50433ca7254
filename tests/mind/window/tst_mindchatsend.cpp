/*
 * Sends chat questions through the window model to a fake service and checks what is left in the
 * conversation, the composer, the error and the saved snapshot. The service streams an answer as
 * events: steps, text deltas, then a closing event with the full answer and its id. The table test
 * runs each send to its end, while the others detach it and hold the stream after a set number of
 * events, to act while it is open. Such a test first waits for the partial text to show, since
 * acting earlier would miss the state under test.
 */
#include <QtTest>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/window/MindWindowModel.h"
#include "support/TestMain.h"
#include "mind/MindWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// One address serves both directions: GET returns the stored history, POST asks a question. The
// routes and counts below therefore name the method as well.
const QString kChat = u"/v1/mind/notebooks/A/chat"_s;

// Builds the closing event of a stream. Its message_id becomes the id of the answer in the chat,
// in place of a local one.
QByteArray streamedAnswer(const QString &answer, const QString &id)
{
    return "data: "
        + QJsonDocument(QJsonObject {{u"answer"_s, answer}, {u"message_id"_s, id}}).toJson(QJsonDocument::Compact);
}

// Makes ids comparable. A local id has a part that differs from run to run, so it is cut to its
// first eight characters and the role is added: "local-u-" and "user" give "local-u-user". Ids
// from the service stay whole.
QStringList messageIDs(const QList<MindClient::ChatMessage> &chat)
{
    QStringList list;
    for (const MindClient::ChatMessage &m : chat)
        list.append(m.id.startsWith(u"local-"_s) ? m.id.left(8) + m.role : m.id);
    return list;
}

} // namespace

class TestMindChatSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // After a failed send the model can't tell from the response whether the question was stored,
    // so the rows vary the history fetched afterwards. A question found there counts as delivered;
    // one that is absent goes back to the composer, unless part of an answer has already come.
    void outcomes_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("withPDF");
        // The history the notebook opened with, and the one fetched after the send.
        QTest::addColumn<QJsonArray>("before");
        QTest::addColumn<FakeResponse>("history");
        QTest::addColumn<QStringList>("chat");
        // An empty string stands for no error at all.
        QTest::addColumn<QString>("error");
        // What the composer holds after the send: empty once the question is in the chat, the
        // trimmed text when it was given back.
        QTest::addColumn<QString>("input");
        // How many attached PDFs return to the composer together with the text.
        QTest::addColumn<int>("pdfsBack");
        QTest::addColumn<QString>("last");

        const QJsonObject question
            = MindWindowFixture::message(u"s-u1"_s, u"user"_s, u"What?"_s, u"2026-12-19T12:00:00Z"_s);
        const QJsonObject reply
            = MindWindowFixture::message(u"s-a1"_s, u"assistant"_s, u"Hello"_s, u"2026-12-19T12:00:01Z"_s);
        // Has the same text as the question being sent but an id the notebook already knew, so a
        // match by text alone would mistake it for the new question.
        const QJsonObject oldQuestion = MindWindowFixture::message(u"s-u0"_s, u"user"_s, u"What?"_s);
        const QJsonObject oldReply = MindWindowFixture::message(u"s-a0"_s, u"assistant"_s, u"Before"_s);
        const FakeResponse down = FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}});
        // What the row says of a failure on the service's side, its own words kept for the log.
        const QString failed = AppLanguageStore::shared().t(u"mind.error.service");
        // The deltas add up to the text that the closing event repeats in full.
        const FakeResponse streamed = FakeResponse::events({"data: {\"step\":{\"id\":\"retrieving\"}}",
            "data: {\"delta\":\"Hel\"}", "data: {\"delta\":\"lo\"}", streamedAnswer(u"Hello"_s, u"s-a1"_s)});

        // The service's clock an hour off either way says nothing: its ids and texts decide.
        const QJsonObject behind
            = MindWindowFixture::message(u"s-u1"_s, u"user"_s, u"What?"_s, u"2026-12-19T11:00:00Z"_s);
        const QJsonObject ahead
            = MindWindowFixture::message(u"s-u0"_s, u"user"_s, u"What?"_s, u"2026-12-19T13:00:00Z"_s);
        const QJsonArray none;

        // The stream names an id for the answer alone, so s-u1 for the question can come only from
        // the history fetched after the send.
        QTest::newRow("success") << streamed << false << none << MindWindowFixture::items({question, reply})
                                 << QStringList {u"s-u1"_s, u"s-a1"_s} << QString() << QString() << 0 << u"Hello"_s;
        // The request fails with a 500, yet the history has both messages. The send ends as a
        // success: no error, an empty composer and the stored reply as the last answer.
        QTest::newRow("failure, the history holds the question")
            << down << false << none << MindWindowFixture::items({question, reply})
            << QStringList {u"s-u1"_s, u"s-a1"_s} << QString() << QString() << 0 << u"Hello"_s;
        // The stored question is stamped 11:00, before its own reply at 12:00:01. Its id s-u1 was
        // not in the opening history, and that is enough to accept it.
        QTest::newRow("failure, the question stored by a clock an hour behind")
            << down << false << QJsonArray {oldQuestion, oldReply}
            << MindWindowFixture::items({oldQuestion, oldReply, behind, reply})
            << QStringList {u"s-u0"_s, u"s-a0"_s, u"s-u1"_s, u"s-a1"_s} << QString() << QString() << 0 << u"Hello"_s;
        // s-u0 has the right text but was there before the send, so the new question counts as
        // lost. Its local copy leaves the chat, and the text and the PDF return to the composer.
        QTest::newRow("failure, the history holds only an older same question")
            << down << true << QJsonArray {oldQuestion, oldReply} << MindWindowFixture::items({oldQuestion, oldReply})
            << QStringList {u"s-u0"_s, u"s-a0"_s} << failed << u"What?"_s << 1 << u"Before"_s;
        // A rule that went by time could take the 13:00 stamp for a new message. The id s-u0 was
        // known at opening, so the question is given back.
        QTest::newRow("failure, an older same question stamped an hour ahead")
            << down << false << QJsonArray {ahead, oldReply} << MindWindowFixture::items({ahead, oldReply})
            << QStringList {u"s-u0"_s, u"s-a0"_s} << failed << u"What?"_s << 0 << u"Before"_s;
        // Once text has arrived, it is kept: "Par" and "tial " become the local answer "Partial",
        // with the trailing space trimmed. The question stays in the chat beside it, so the
        // composer remains empty although the error is shown.
        QTest::newRow("failure after partial text")
            << FakeResponse::events(
                   {"data: {\"delta\":\"Par\"}", "data: {\"delta\":\"tial \"}", "data: {\"error\":\"overloaded\"}"})
            << false << none << down << QStringList {u"local-u-user"_s, u"local-a-assistant"_s} << failed << QString()
            << 0 << u"Partial"_s;
        // No text came and the history can't be read either, so the chat returns to empty and the
        // composer gets everything back.
        QTest::newRow("failure with nothing")
            << down << true << none << down << QStringList() << failed << u"What?"_s << 1 << QString();
    }

    void outcomes()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, withPDF);
        QFETCH(QJsonArray, before);
        QFETCH(FakeResponse, history);
        QFETCH(QStringList, chat);
        QFETCH(QString, error);
        QFETCH(QString, input);
        QFETCH(int, pdfsBack);
        QFETCH(QString, last);

        MindWindowFixture f;
        f.route(u"A"_s, {MindWindowFixture::source(u"A"_s, u"a1"_s)}, before);
        // This is the history the model reads after the send; the opening one went into the
        // fixture's route above.
        f.fake.addRoute("GET", kChat, history);
        f.fake.addRoute("POST", kChat, answer);
        auto model = f.openModel(u"A"_s);
        // The padding shows the trimming: a question that is given back reads "What?", without the
        // spaces.
        model->setChatInput(u"  What? "_s);
        if (withPDF)
            model->setPendingChatAttachments({}, {MindChatPDFAttachment {u"p1"_s, u"a.pdf"_s, "%PDF-1"}});

        // Returns when the whole send is over, including the look at the history, so the checks
        // below see a settled state.
        runTask(model->sendChat(u"A"_s));

        QCOMPARE(messageIDs(model->chatMessages()), chat);
        QCOMPARE(model->errorMessage().value_or(QString()), error);
        QCOMPARE(model->chatInput(), input);
        QCOMPARE(model->chatState().pendingPDFs.size(), pdfsBack);
        QCOMPARE(model->lastAssistantMessage(), last);
        // However the send ended, nothing of the stream may linger. A leftover partial text, step
        // or busy flag would show as an answer still in progress.
        QVERIFY(!model->streamingContent().has_value());
        QVERIFY(model->chatState().steps.isEmpty());
        QVERIFY(!model->busy());
        QVERIFY(!model->chatSendInFlight());
        // The snapshot on disk must agree with the model, or reopening the notebook would show
        // another conversation. The row with an empty chat has no messages to compare, and the
        // loaded snapshot is not dereferenced there.
        if (!chat.isEmpty())
            QCOMPARE(messageIDs(f.cache->load(u"A"_s)->chat), chat);
        const QByteArray body = f.fake.requests("POST", kChat).first().body;
        QVERIFY(body.contains("What?"));
    }

    // The second send must neither reach the service nor be queued for later, and the text typed
    // for it must survive.
    void aSecondSendDuringAStreamIsIgnored()
    {
        MindWindowFixture f;
        f.route(u"A"_s, {}, {});
        FakeResponse paused = FakeResponse::events({"data: {\"step\":{\"id\":\"retrieving\",\"label\":\"1\"}}",
            "data: {\"step\":{\"id\":\"thinking_step\",\"label\":\"a\"}}",
            "data: {\"step\":{\"id\":\"retrieving\",\"label\":\"2\"}}",
            "data: {\"step\":{\"id\":\"thinking_step\",\"label\":\"b\"}}", "data: {\"delta\":\"Hel\"}",
            streamedAnswer(u"Hello"_s, u"s-a1"_s)});
        // Five of the six events go out, the last being the "Hel" delta. The closing event is
        // held, which keeps the first send in flight for as long as the test needs.
        paused.eventPauseAfter = 5;
        f.fake.addRoute("POST", kChat, paused);
        auto model = f.openModel(u"A"_s);
        model->setChatInput(u"First"_s);
        // Detached, because waiting for the send here would never end: the stream is resumed
        // further down in this same function.
        detach(model->sendChat(u"A"_s), u"test send"_s);
        QTRY_COMPARE(model->streamingContent().value_or(QString()), u"Hel"_s);
        // A repeated step moves to the end with its newest label; thinking steps add up.
        QStringList steps;
        // Traced: retrieving:1 and thinking_step:a come first, retrieving:2 then replaces the
        // earlier retrieving and goes behind a, and thinking_step:b is added at the end.
        for (const MindClient::ChatStep &step : model->chatState().steps)
            steps.append(step.id + u':' + step.label.value_or(QString()));
        QCOMPARE(steps, (QStringList {u"thinking_step:a"_s, u"retrieving:2"_s, u"thinking_step:b"_s}));

        model->setChatInput(u"Second"_s);
        // This returns although the first stream is still held, so an ignored send ends at once
        // and does not wait for its turn.
        runTask(model->sendChat(u"A"_s));
        QCOMPARE(model->chatInput(), u"Second"_s);
        QCOMPARE(f.fake.count("POST", kChat), 1);

        f.fake.resumeEvents();
        QTRY_VERIFY(!model->chatSendInFlight());
        // Checked again after the first send has ended, when a queued second question would have
        // gone out.
        QCOMPARE(f.fake.count("POST", kChat), 1);
        QCOMPARE(model->chatInput(), u"Second"_s);
        QCOMPARE(model->lastAssistantMessage(), u"Hello"_s);
    }

    // An answer that trickles and never ends: Stop keeps what came as a local answer, without an
    // error; the model going away (its window closed) ends the request too.
    void aTricklingAnswerEnds_data()
    {
        QTest::addColumn<bool>("byStop");
        QTest::newRow("stopped by the user") << true;
        QTest::newRow("window closed") << false;
    }

    void aTricklingAnswerEnds()
    {
        QFETCH(bool, byStop);
        MindWindowFixture f;
        f.route(u"A"_s, {}, {});
        FakeResponse paused = FakeResponse::events(
            {"data: {\"delta\":\"Hel\"}", "data: {\"delta\":\"lo\"}", streamedAnswer(u"Hello"_s, u"s-a1"_s)});
        // One delta is sent and the rest is held back, so the answer can't finish by itself and
        // the end has to come from the client.
        paused.eventPauseAfter = 1;
        f.fake.addRoute("POST", kChat, paused);
        // With the history unavailable, the stopped exchange keeps its local ids, which the check
        // below relies on.
        f.fake.addRoute("GET", kChat, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        auto model = f.openModel(u"A"_s);
        model->setChatInput(u"What?"_s);
        detach(model->sendChat(u"A"_s), u"test send"_s);
        QTRY_COMPARE(model->streamingContent().value_or(QString()), u"Hel"_s);
        QVERIFY(model->chatSendInFlight());
        // Makes sure that the service really has a stream open; otherwise the final wait for zero
        // would prove nothing.
        QCOMPARE(f.fake.openEventStreams(), 1);
        if (byStop) {
            model->stopChat();
            QTRY_VERIFY(!model->chatSendInFlight());
            QCOMPARE(model->lastAssistantMessage(), u"Hel"_s);
            QCOMPARE(messageIDs(model->chatMessages()), (QStringList {u"local-u-user"_s, u"local-a-assistant"_s}));
            QVERIFY(!model->errorMessage().has_value());
            QVERIFY(!model->busy());
        } else {
            // Destroys the model while its detached send is still waiting for events. The send
            // must not outlive it.
            model.reset();
        }
        // Whichever ended it, the client closed the stream while the service still held it open.
        QTRY_COMPARE(f.fake.openEventStreams(), 0);
    }

    // Notebook A's answer finishes while B is on screen. It has to be saved for A without showing
    // in B, even for a moment.
    void aSwitchDuringASendLeavesTheOtherNotebookAlone()
    {
        MindWindowFixture f;
        f.route(u"A"_s, {MindWindowFixture::source(u"A"_s, u"a1"_s)}, {});
        f.route(u"B"_s, {MindWindowFixture::source(u"B"_s, u"b1"_s)},
            {MindWindowFixture::message(u"B-m1"_s, u"assistant"_s, u"about B"_s)});
        FakeResponse paused = FakeResponse::events({"data: {\"step\":{\"id\":\"retrieving\"}}",
            "data: {\"delta\":\"Hel\"}", "data: {\"delta\":\"lo\"}", streamedAnswer(u"Hello"_s, u"s-a1"_s)});
        // Held after the step and the first delta, so A has both a step and partial text that
        // could leak into B.
        paused.eventPauseAfter = 2;
        f.fake.addRoute("POST", kChat, paused);
        f.fake.addRoute("GET", kChat, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        auto model = f.openModel(u"A"_s);
        model->setChatInput(u"What?"_s);
        detach(model->sendChat(u"A"_s), u"test send"_s);
        QTRY_COMPARE(model->streamingContent().value_or(QString()), u"Hel"_s);

        model->selectNotebook(u"B"_s);
        QTRY_COMPARE(model->chatMessages().size(), 1);
        model->setChatInput(u"typing in B"_s);
        int foreign = 0;
        // Counts traces of A at each change signal, since a brief leak would be gone by the final
        // checks. Partial text adds one, a list of steps adds one, and so does each message other
        // than B-m1. It is connected after the switch, so A's own display before it does not
        // count.
        connect(model.get(), &MindWindowModel::changed, this, [&] {
            foreign += model->streamingContent().has_value() + !model->chatState().steps.isEmpty();
            for (const MindClient::ChatMessage &m : model->chatMessages())
                foreign += m.id != u"B-m1"_s;
        });
        f.fake.resumeEvents();
        QTRY_VERIFY(!model->chatSendInFlight());

        QCOMPARE(foreign, 0);
        QCOMPARE(messageIDs(model->chatMessages()), QStringList {u"B-m1"_s});
        QCOMPARE(model->chatInput(), u"typing in B"_s);
        QCOMPARE(model->lastAssistantMessage(), u"about B"_s);
        QVERIFY(!model->errorMessage().has_value());
        QVERIFY(!model->busy());
        // A's answer went to A's own snapshot, beside A's sources.
        const auto a = f.cache->load(u"A"_s);
        // The answer took its id from the stream. The question keeps a local one, because the
        // history that would give it a service id is down.
        QCOMPARE(messageIDs(a->chat), (QStringList {u"local-u-user"_s, u"s-a1"_s}));
        // Saving the chat must not overwrite the rest of the snapshot.
        QCOMPARE(a->sources.first().id, u"a1"_s);
        QCOMPARE(f.cache->load(u"B"_s)->chat.size(), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindChatSend)
#include "tst_mindchatsend.moc"
