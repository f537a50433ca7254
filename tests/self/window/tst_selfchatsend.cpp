#include <QtTest>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>

#include "base/Coro.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "self/window/SelfCompanionDraftStore.h"
#include "support/HeldDefaultsWrites.h"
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

// The pending text as the defaults file holds it; empty when it holds none.
QString pendingOnDisk()
{
    QFile file(Paths::userDefaultsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return UserDefaults::decodeFile(file.readAll())
        .values.value(QString::fromLatin1(SelfCompanionDraftStore::kPendingKey))
        .toString();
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
        // When the user presses stop: "delta" once the first piece shows, "request" once the
        // service has the request; empty: never.
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("reply"); // in the transcript; empty: the text is back in the field
        QTest::addColumn<bool>("whole"); // the reply is the service's whole answer, not what came of it
        // The keys of the notice's plain sentences (the service's words never show), a status after
        // "|" filling the sentence's place for it; none: no notice.
        QTest::addColumn<QStringList>("notice");
        const QByteArray answer = "data: " + SelfWindowFixture::reply(u"Hello"_s);
        const QString mayHaveArrived = u"self.error.mayHaveArrived"_s;
        // A delta, then a comment every 20 ms for ten seconds: the idle limit never fires.
        QList<QByteArray> trickle {"data: {\"delta\":\"Hel\"}"};
        for (int i = 0; i < 500; ++i)
            trickle.append(": still there");
        QTest::newRow("deltas then the answer")
            << FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: {\"delta\":\"lo\"}", ": keep-alive", answer})
            << u"up"_s << QString() << 1 << u"Hello"_s << true << QStringList();
        QTest::newRow("an answer that is no stream")
            << FakeResponse::raw(200, SelfWindowFixture::reply(u"Plain hello"_s), "application/json") << u"up"_s
            << QString() << 1 << u"Plain hello"_s << true << QStringList();
        // The service took the message: sending it again would show it twice.
        // Its answer had begun: the service has the message, which the notice says.
        QTest::newRow("an error event") << FakeResponse::events(
            {"data: {\"delta\":\"Hel\"}", "data: {\"error\":\"overloaded\"}"})
                                        << u"up"_s << QString() << 1 << QString() << false
                                        << QStringList {u"compose.error.failed"_s, mayHaveArrived};
        QTest::newRow("401 in the stream")
            << FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: {\"error\":\"401 unauthorized RAWBODY\"}"})
            << u"up"_s << QString() << 1 << QString() << false
            << QStringList {u"self.error.unauthorized"_s, mayHaveArrived};
        QTest::newRow("a stream cut after deltas")
            << FakeResponse::events({"data: {\"delta\":\"Hel\"}"}) << u"up"_s << QString() << 1 << QString() << false
            << QStringList {u"compose.error.unreadable"_s, mayHaveArrived};
        QTest::newRow("refused") << FakeResponse() << u"down"_s << QString() << 0 << QString() << false
                                 << QStringList {u"compose.error.offline"_s};
        // Sent, and no answer: not told as a service out of reach.
        QTest::newRow("dropped after the request")
            << FakeResponse::hungUp() << u"up"_s << QString() << 1 << QString() << false
            << QStringList {u"request.error.noAnswer"_s, mayHaveArrived};
        QTest::newRow("hung") << FakeResponse() << u"holding"_s << QString() << 1 << QString() << false
                              << QStringList {u"compose.error.timedOut"_s, mayHaveArrived};
        // Stopped before any of the reply came: back in the field, and the service may have it.
        QTest::newRow("stopped before the reply")
            << FakeResponse::events({": wait", "data: {\"delta\":\"Hel\"}"}, 3000) << u"up"_s << u"request"_s << 1
            << QString() << false << QStringList {mayHaveArrived};
        QTest::newRow("trickling, stopped")
            << FakeResponse::events(trickle, 20) << u"up"_s << u"delta"_s << 1 << u"Hel"_s << false << QStringList();
        QTest::newRow("trickling past the total limit")
            << FakeResponse::events(trickle, 20) << u"up"_s << QString() << 1 << u"Hel"_s << false
            << QStringList {u"self.error.replyCut"_s};
        // A failure on the service's side after it had the message: it may hold it.
        QTest::newRow("a 5xx is not sent again")
            << SelfWindowFixture::failure(502, "gateway") << u"up"_s << QString() << 1 << QString() << false
            << QStringList {u"request.error.serviceFault|502"_s, mayHaveArrived};
        QTest::newRow("a refusal is not sent again")
            << SelfWindowFixture::failure(400, "message too long") << u"up"_s << QString() << 1 << QString() << false
            << QStringList {u"request.error.refused|400"_s};
    }
    void sends()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, service);
        QFETCH(QString, stopAt);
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
            if (stopAt == u"delta" && model->streamingContent().value_or(QString()).contains(u"Hel"_s))
                model->stopChat();
        });
        connect(&rig.service, &FakeService::requestReceived, model.get(), [&](const RecordedRequest &request) {
            if (stopAt == u"request" && request.path == u"/self/chat")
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
        for (const QString &key : notice) {
            const QStringList parts = key.split(u'|');
            sentences.append(AppLanguageStore::fillPlaceholders(uitext::t(parts.first()), parts.mid(1)));
        }
        QCOMPARE(model->sectionNotes(), notice.isEmpty() ? std::nullopt : std::optional(sentences.join(u' ')));
    }

    // The pending entry's write held at the disk: the send returns to the window at once with the
    // message shown, and its request goes only once the entry is on disk. A refused write sends
    // nothing: the message is back in the field and the window says why.
    void theRequestWaitsForThePendingEntryOnDisk_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("written") << false;
        QTest::newRow("refused") << true;
    }
    void theRequestWaitsForThePendingEntryOnDisk()
    {
        QFETCH(bool, refused);
        SelfWindowFixture rig;
        rig.service.addRoute(
            "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Hello"_s)}));
        auto model = rig.model();
        const QString text = u"Water the beans?"_s;
        QStringList onDiskAtRequest;
        connect(&rig.service, &FakeService::requestReceived, model.get(), [&](const RecordedRequest &request) {
            if (request.path == u"/self/chat")
                onDiskAtRequest.append(pendingOnDisk());
        });
        std::optional<HeldDefaultsWrites> held(std::in_place);
        if (refused)
            qputenv("MURMELA_WRITE_FAILS", "defaults.json");
        model->setChatInput(text);
        detach(model->sendChat(), u"send"_s);
        QTRY_VERIFY(model->busy());
        QTRY_VERIFY(held->entered() >= 1);
        QCOMPARE(model->messages().last().content, text);
        QVERIFY(pendingOnDisk().isEmpty());
        held->release();
        QTRY_VERIFY(!model->busy());
        QVERIFY(UserDefaults::shared().flush() != refused);
        qunsetenv("MURMELA_WRITE_FAILS");
        held.reset();
        if (refused) {
            QVERIFY(chatRequests(rig.service).isEmpty());
            QVERIFY(onDiskAtRequest.isEmpty());
            QVERIFY(model->messages().isEmpty());
            QCOMPARE(model->chatInput(), text);
            QCOMPARE(model->sectionNotes(), std::optional(uitext::t(u"self.error.notQueued")));
        } else {
            QCOMPARE(chatRequests(rig.service).size(), 1);
            QCOMPARE(onDiskAtRequest, QStringList {text});
            QCOMPARE(model->messages().last().content, u"Hello"_s);
        }
        QVERIFY(!SelfCompanionDraftStore::pending());
    }

    // A send the service held when the last run ended (pending on disk, as a quit or a kill
    // leaves it): shown again as not sent with its text in the field, unless the service's history
    // holds this send's copy: after the message last known before it went, or, that unknown, sent
    // since it went. An older message of the same text is not it. A copy there with no answer
    // after it says that no answer came, and its text is in the field to ask again; nothing is
    // sent by itself.
    void anUnansweredSendIsShownAgain_data()
    {
        QTest::addColumn<QStringList>("history"); // "u:" or "a:" and the text; "*" first: sent just now
        QTest::addColumn<QString>("after"); // the id kept with the pending text; "-": none kept
        QTest::addColumn<QString>("draft"); // typed before the last run ended
        QTest::addColumn<bool>("inHistory");
        QTest::addColumn<bool>("answered"); // the history holds an answer after this send's copy
        const QString text = u"u:Water the beans?"_s;
        QTest::newRow("not in the history")
            << QStringList {u"a:Good morning"_s} << u"h1"_s << QString() << false << false;
        QTest::newRow("not in the history, a draft beside it")
            << QStringList {u"a:Good morning"_s} << u"h1"_s << u"and the roses"_s << false << false;
        QTest::newRow("in the history, no answer")
            << QStringList {u"a:Good morning"_s, text} << u"h1"_s << QString() << true << false;
        QTest::newRow("in the history, no answer, a draft beside it")
            << QStringList {u"a:Good morning"_s, text} << u"h1"_s << u"and the roses"_s << true << false;
        QTest::newRow("in the history, answered")
            << QStringList {u"a:Good morning"_s, text, u"a:Yes"_s} << u"h1"_s << u"and the roses"_s << true << true;
        QTest::newRow("the first message, in the history")
            << QStringList {text} << QString() << QString() << true << false;
        QTest::newRow("an older message of the same text")
            << QStringList {text, u"a:Yes"_s} << u"h2"_s << QString() << false << false;
        QTest::newRow("the same text once more, in the history")
            << QStringList {text, u"a:Yes"_s, text} << u"h2"_s << QString() << true << false;
        QTest::newRow("nothing kept, an older one")
            << QStringList {text, u"a:Yes"_s} << u"-"_s << QString() << false << false;
        QTest::newRow("nothing kept, one sent since")
            << QStringList {text, u"a:Yes"_s, u"*"_s + text} << u"-"_s << QString() << true << false;
    }
    void anUnansweredSendIsShownAgain()
    {
        QFETCH(QStringList, history);
        QFETCH(QString, after);
        QFETCH(QString, draft);
        QFETCH(bool, inHistory);
        QFETCH(bool, answered);
        SelfWindowFixture rig;
        const QString text = u"Water the beans?"_s;
        QJsonArray items;
        for (QString entry : history) {
            const bool now = entry.startsWith(u'*');
            if (now)
                entry.remove(0, 1);
            QJsonObject message = SelfWindowFixture::message(
                u"h%1"_s.arg(items.size() + 1), entry.startsWith(u"u:"_s) ? u"user"_s : u"assistant"_s, entry.mid(2));
            if (now)
                message.insert(u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            items.append(message);
        }
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(items), SelfWindowFixture::persona());
        // As a new start finds them: on disk only.
        SelfCompanionDraftStore::setMemoryDraft(QString());
        SelfCompanionDraftStore::setPending(text, after == u"-" ? std::nullopt : std::optional(after));
        SelfCompanionDraftStore::save(draft);
        auto model = rig.model();
        runTask(model->reload());

        QVERIFY(!SelfCompanionDraftStore::pending());
        const QString field = answered ? draft : (draft.isEmpty() ? text : text + u'\n' + draft);
        QCOMPARE(model->chatInput(), field);
        QCOMPARE(SelfCompanionDraftStore::load(), field);
        const SelfClient::ChatMessage &last = model->messages().last();
        QCOMPARE(model->isNotSent(last.id), !inHistory);
        QCOMPARE(last.content, answered ? u"Yes"_s : text);
        QCOMPARE(model->sectionNotes(),
            inHistory && !answered ? std::optional(uitext::t(u"self.error.noAnswerAtQuit")) : std::nullopt);
        // The service's copy stands for this send: no second one of this run's beside it.
        const auto asked = std::count_if(
            history.cbegin(), history.cend(), [](const QString &entry) { return !entry.startsWith(u"a:"_s); });
        QCOMPARE(std::count_if(model->messages().cbegin(), model->messages().cend(),
                     [&](const SelfClient::ChatMessage &message) { return message.content == text; }),
            asked + (inHistory ? 0 : 1));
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

    // A failed send's sentence is about that send: the next one starts without it.
    void aFailureSentenceGoesAtTheNextSend()
    {
        SelfWindowFixture rig;
        rig.service.addRoute("POST", u"/self/chat"_s, SelfWindowFixture::failure(502, "gateway"));
        rig.service.addRoute(
            "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Yes"_s)}));
        auto model = rig.model();
        model->setChatInput(u"Hi there"_s);
        runTask(model->sendChat());
        QVERIFY(model->sectionNotes());
        rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        detach(model->sendChat(), u"send"_s);
        QTRY_COMPARE(rig.service.heldCount(), 1);
        QVERIFY(model->busy());
        QCOMPARE(model->sectionNotes(), std::nullopt);
        rig.service.releaseHeld();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(model->messages().last().content, u"Yes"_s);
    }

    // A send outlives its window: closed and opened again while the service holds the answer,
    // the new window shows the message as on its way, never as not sent, and the answer lands in
    // it once; the message went once. Or the answer comes while no window is open, and the next
    // one finds it.
    void aSendOutlivesItsWindow_data()
    {
        QTest::addColumn<bool>("reopenBeforeAnswer");
        QTest::newRow("reopened, then answered") << true;
        QTest::newRow("answered while closed") << false;
    }
    void aSendOutlivesItsWindow()
    {
        QFETCH(bool, reopenBeforeAnswer);
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(),
            SelfWindowFixture::history({SelfWindowFixture::message(u"h1"_s, u"assistant"_s, u"Good morning"_s)}),
            SelfWindowFixture::persona());
        rig.service.addRoute(
            "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Yes, now"_s)}));
        rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        auto first = rig.model();
        runTask(first->reload());
        first->setChatInput(u"Water the beans?"_s);
        detach(first->sendChat(), u"send"_s);
        QTRY_COMPARE(rig.service.heldCount(), 1);
        first.reset();

        std::unique_ptr<SelfWindowModel> second;
        if (reopenBeforeAnswer) {
            second = rig.model();
            runTask(second->reload());
            QVERIFY(second->busy());
            QCOMPARE(second->messages().last().content, u"Water the beans?"_s);
            QVERIFY(!second->isNotSent(second->messages().last().id));
            QCOMPARE(second->chatInput(), QString());
        }
        rig.service.releaseHeld();
        QTRY_VERIFY(!rig.sender.busy());
        if (!second) {
            second = rig.model();
            runTask(second->reload());
        }
        QStringList contents;
        for (const SelfClient::ChatMessage &message : second->messages()) {
            QVERIFY(!second->isNotSent(message.id));
            contents.append(message.content);
        }
        QCOMPARE(contents, (QStringList {u"Good morning"_s, u"Water the beans?"_s, u"Yes, now"_s}));
        QCOMPARE(chatRequests(rig.service).size(), 1);
        QVERIFY(!SelfCompanionDraftStore::pending());
        QCOMPARE(second->chatInput(), QString());
    }

    // The run ends while the reply streams: the service has the message once its answer began,
    // so the next start never shows it as not sent; when the history has no answer to it, that
    // start says the reply was cut.
    void aQuitWhileTheReplyStreams_data()
    {
        QTest::addColumn<bool>("answeredInHistory");
        QTest::newRow("answer in the history") << true;
        QTest::newRow("no answer in the history") << false;
    }
    void aQuitWhileTheReplyStreams()
    {
        QFETCH(bool, answeredInHistory);
        SelfWindowFixture rig;
        const QString text = u"Water the beans?"_s;
        FakeResponse stream
            = FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: " + SelfWindowFixture::reply(u"Hello"_s)});
        stream.eventPauseAfter = 1;
        rig.service.addRoute("POST", u"/self/chat"_s, stream);
        {
            auto model = rig.model();
            model->setChatInput(text);
            detach(model->sendChat(), u"send"_s);
            QTRY_COMPARE(model->streamingContent().value_or(QString()), u"Hel"_s);
            // What a kill here leaves on disk.
            QVERIFY(!SelfCompanionDraftStore::pending());
            QCOMPARE(SelfCompanionDraftStore::replying(), text);
        }
        // The next run: a sender of its own, the disk as the last one left it.
        SelfChatSender nextRun;
        QJsonArray items {SelfWindowFixture::message(u"h1"_s, u"user"_s, text)};
        if (answeredInHistory)
            items.append(SelfWindowFixture::message(u"h2"_s, u"assistant"_s, u"Hello"_s));
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(items), SelfWindowFixture::persona());
        SelfWindowHooks hooks = rig.hooks();
        hooks.sender = &nextRun;
        SelfWindowModel model(hooks, nullptr, nullptr, &rig.bio);
        runTask(model.reload());
        for (const SelfClient::ChatMessage &message : model.messages())
            QVERIFY(!model.isNotSent(message.id));
        QCOMPARE(model.chatInput(), QString());
        QCOMPARE(model.sectionNotes(),
            answeredInHistory ? std::nullopt : std::optional(uitext::t(u"self.error.replyCutAtQuit")));
        QVERIFY(!SelfCompanionDraftStore::replying());
        rig.service.resumeEvents();
        QTRY_VERIFY(!rig.sender.busy());
    }

    // A damaged pending send far longer than the field: kept aside whole in a private file the
    // notice names, never laid out in the window; nothing is sent. A draft as long goes the same way.
    void aRestoredTextTooLongForTheField_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::newRow("pending send") << true;
        QTest::newRow("draft") << false;
    }
    void aRestoredTextTooLongForTheField()
    {
        QFETCH(bool, pending);
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(), SelfWindowFixture::persona());
        const QString text = QString(10 * 1024 * 1024, u'x');
        SelfCompanionDraftStore::setMemoryDraft(QString());
        if (pending)
            SelfCompanionDraftStore::setPending(text, QString());
        else
            SelfCompanionDraftStore::save(text);
        auto model = rig.model();
        runTask(model->reload());
        QCOMPARE(model->chatInput(), QString());
        QVERIFY(model->messages().isEmpty());
        const QString notes = model->sectionNotes().value_or(QString());
        const QString path = rig.home.filePath(u".murmela/self-unsent-message.txt"_s);
        QVERIFY2(notes.contains(path), qPrintable(notes.left(300)));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.size(), text.size());
        QCOMPARE(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QVERIFY(!SelfCompanionDraftStore::pending());
        QCOMPARE(SelfCompanionDraftStore::load(), QString());
        QVERIFY(chatRequests(rig.service).isEmpty());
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
