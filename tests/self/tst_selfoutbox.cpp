/*
 * Follows a question from its capture to its delivery: ingest puts it in an outbox file, tries to
 * send it, and drains send later what stayed behind. The tests steer the outcome through the fake
 * service's answers, the host's token, a fixed clock and failing writes, then compare the
 * requests, the entries on disk and the notices. File writes happen on a writer thread, so the
 * disk is read only after a flush. Several tests hold a token or a response back to stop a send
 * midway and start something else meanwhile. The environment installed in init() holds raw
 * pointers to the fixture's objects and is removed before they go.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <atomic>
#include <semaphore>
#include <thread>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "self/delivery/SelfOfflineQueue.h"
#include "self/delivery/SelfCaptureIngest.h"
#include "self/delivery/SelfOutbox.h"
#include "self/SelfTestHost.h"
#include "support/FakeClock.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace murmela::test::self;
using AskResult = SelfCaptureIngest::AskResult;
using DrainKind = SelfCaptureIngest::DrainKind;

// Optional strings let a row tell an absent text or mode from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Has what the client needs to accept a 200. The same status with the body "no" counts as an
// unreadable answer and leaves the entry in doubt.
const QByteArray kQueuedChatAnswer = R"({"answer":"a","mode":"reflect","message_id":"m"})";

// A mode left out stays absent in the request, and ingest then falls back to reflect.
SelfCaptureRequest ask(std::optional<QString> text, std::optional<QString> mode = std::nullopt)
{
    SelfCaptureRequest request;
    request.source = SelfCaptureSource::deepLink;
    request.action = SelfCaptureAction::askText;
    request.text = std::move(text);
    request.mode = std::move(mode);
    return request;
}

// Expected texts are looked up in the shared store at the time of the check, so the tests do not
// depend on the wording or the active language.
QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Holds the writer on a write of `path` until release(), as a save on a slow disk does; what is
// scheduled meanwhile runs after it. A caller that waits for the writer meanwhile is let in at once
// and told by waited(), so that a test of a read that must not wait fails instead of hanging.
class WriterHold final
{
public:
    WriterHold(MindStoreWriter &writer, const QString &path)
    {
        // The content callback runs on the writer's thread, and everything scheduled after it has
        // to wait for it to return. It holds its own reference to the state because it may still
        // be looping when the hold has been destroyed.
        writer.schedule(path, [state = m_state, &writer] {
            state->holding.release();
            while (!state->released.load()) {
                if (writer.isAwaited()) {
                    state->waited.store(true);
                    break;
                }
                std::this_thread::yield();
            }
            return QByteArray("[]");
        });
        // Waits until the writer is inside the callback. Without this the test could do its read
        // while the writer was still idle, and would prove nothing.
        m_state->holding.acquire();
    }
    // Only raises the flag and does not wait for the writer, which notices it on its next turn of
    // the loop.
    ~WriterHold() { m_state->released.store(true); }
    WriterHold(const WriterHold &) = delete;
    WriterHold &operator=(const WriterHold &) = delete;

    bool waited() const { return m_state->waited.load(); }

private:
    struct State
    {
        std::binary_semaphore holding {0};
        std::atomic<bool> released {false};
        std::atomic<bool> waited {false};
    };
    // Set by the initializer, so it exists before the constructor body captures it. Shared between
    // this object and the callback, whichever ends last.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

class TestSelfOutbox : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_fake;
    // Declared before the outbox, which is given its raw pointer: members are destroyed in reverse
    // order, so the writer outlives it.
    std::unique_ptr<MindStoreWriter> m_writer;
    std::unique_ptr<SelfOutbox> m_outbox;
    std::shared_ptr<RecordingCenter> m_center;
    std::unique_ptr<FakeClock> m_clock;
    SelfTestHost m_host;
    bool m_signedIn = true;
    // The text handed to the last-resort callback when an ask could not be queued; empty as long
    // as that has not happened.
    QString m_kept;
    int m_chatSent = 0;
    // What the chat answers from now on.
    int m_chatStatus = 200;

    QString outboxPath() const { return m_home->filePath(QStringLiteral(".murmela/self_outbox.json")); }

    // The outbox as it is on disk, read by a fresh store.
    QList<SelfOutboxEntry> onDisk()
    {
        // Entries may still be waiting for the writer thread. Without the flush the fresh store
        // would read an older file.
        m_writer->flush();
        return SelfOutbox(outboxPath(), m_writer.get()).load();
    }

    void queue(const QStringList &texts)
    {
        // A non-empty id is the sign that the text was accepted. The flush after the loop puts the
        // entries on disk before the test goes on.
        for (const QString &text : texts)
            QVERIFY(!m_outbox->enqueue(text, QStringLiteral("reflect")).id.isEmpty());
        m_writer->flush();
    }

    void writeFile(const QByteArray &bytes)
    {
        // Bypasses the store, so the folder that it would create itself has to be made here.
        QVERIFY(QDir().mkpath(QFileInfo(outboxPath()).absolutePath()));
        QFile file(outboxPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QStringList sentMessages() const
    {
        // Lists the messages in the order the service received them, including those it refused or
        // hung up on, so a repeated text means a repeated send.
        QStringList sent;
        for (const RecordedRequest &request : m_fake->requests("POST", QStringLiteral("/v1/self/chat")))
            sent.append(request.jsonBody().value(QStringLiteral("message")).toString());
        return sent;
    }

    QStringList noticeTitles() const
    {
        QStringList titles;
        for (const UserNotificationRequest &request : m_center->requests)
            titles.append(request.title);
        return titles;
    }

private Q_SLOTS:
    void init()
    {
        m_home.reset();
        m_home = std::make_unique<TempHome>();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_chatStatus = 200;
        // The handler reads m_chatStatus anew on each request, so a test can let the first send
        // fail and the next succeed without replacing it.
        m_fake->setHandler("POST", QStringLiteral("/v1/self/chat"), [this](const RecordedRequest &) {
            return FakeResponse::raw(
                m_chatStatus, m_chatStatus == 200 ? kQueuedChatAnswer : "refused", "application/json");
        });
        m_writer = std::make_unique<MindStoreWriter>();
        m_outbox = std::make_unique<SelfOutbox>(outboxPath(), m_writer.get());
        m_host = SelfTestHost();
        m_host.base = m_fake->baseUrl(QStringLiteral("/v1/")).toString();
        m_signedIn = true;
        m_kept.clear();
        m_chatSent = 0;
        m_center = std::make_shared<RecordingCenter>();
        MurmelaNotifier::setCenter(m_center);
        MurmelaNotifier::setPreferencesProvider({});
        NotifySettingsStore::setPressure(NotifyPressure::Balanced);
        NotifySettingsStore::setQuietStart(QString());
        NotifySettingsStore::setQuietEnd(QString());
        // Fixed at noon, with no quiet hours and balanced pressure, so that whether a notice is
        // shown does not depend on when the tests run.
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        // The last callback is the way out for a text that cannot be stored: it receives the text,
        // and what it returns becomes the body of the notice.
        SelfCaptureIngest::install({&m_host, [this] { return m_signedIn; }, nullptr, m_outbox.get(), m_clock.get(),
            [this](const QString &text) {
                m_kept = text;
                return QStringLiteral("on the clipboard");
            }});
        NotificationCenter::shared().observe(
            QLatin1String(SelfCaptureIngest::kChatSent), m_outbox.get(), [this](const QVariantMap &) { ++m_chatSent; });
    }

    void cleanup()
    {
        // Cleared here as well as in the test, because a failed check returns early and the next
        // test would otherwise inherit failing writes.
        qunsetenv("MURMELA_WRITE_FAILS");
        SelfCaptureIngest::install({});
        MurmelaNotifier::setCenter(nullptr);
        // Uninstalled above, nothing new is queued through ingest. The flush then finishes pending
        // writes while the outbox and the home folder still exist.
        m_writer->flush();
        m_outbox.reset();
        m_home.reset();
    }

    void ingestDecides_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<QString>>("mode");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("chatStatus");
        QTest::addColumn<int>("result");
        // An empty sentMode stands for no request and an empty queuedMode for no entry left on
        // disk, so the two columns also give the expected counts.
        QTest::addColumn<QString>("sentMode");
        QTest::addColumn<QString>("queuedMode");
        using O = std::optional<QString>;
        const int sent = int(AskResult::sent), queued = int(AskResult::queued), skipped = int(AskResult::skipped);
        // The mode is trimmed and lower-cased before it is matched: "  PLAN\n" becomes "plan".
        QTest::newRow("signed in: sent, mode normalised")
            << O(u"How was today?"_qs) << O(u"  PLAN\n"_qs) << true << 200 << sent << u"plan"_qs << QString();
        QTest::newRow("unknown mode is reflect")
            << O(u"q"_qs) << O(u"Brainstorm"_qs) << true << 200 << sent << u"reflect"_qs << QString();
        QTest::newRow("signed out: queued, no request")
            << O(u" q "_qs) << O(u"coach"_qs) << false << 200 << queued << QString() << u"coach"_qs;
        // Both modes are filled in because the ask goes out once, gets the 503 and then stays in
        // the outbox.
        QTest::newRow("send refused for now: queued")
            << O(u"q"_qs) << O() << true << 503 << queued << u"reflect"_qs << u"reflect"_qs;
        QTest::newRow("no text") << O() << O() << true << 200 << skipped << QString() << QString();
        QTest::newRow("empty text") << O(u""_qs) << O() << true << 200 << skipped << QString() << QString();
        // A blank goes nowhere: the outbox, which takes each ask before it is sent, drops it.
        QTest::newRow("blank, signed out: skipped")
            << O(u" \n "_qs) << O() << false << 200 << skipped << QString() << QString();
        QTest::newRow("blank, signed in: skipped")
            << O(u" \n "_qs) << O() << true << 200 << skipped << QString() << QString();
    }

    void ingestDecides()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<QString>, mode);
        QFETCH(bool, signedIn);
        QFETCH(int, chatStatus);
        QFETCH(int, result);
        QFETCH(QString, sentMode);
        QFETCH(QString, queuedMode);
        m_signedIn = signedIn;
        m_chatStatus = chatStatus;
        QCOMPARE(int(runTask(SelfCaptureIngest::ingest(ask(text, mode)))), result);
        const auto chats = m_fake->requests("POST", QStringLiteral("/v1/self/chat"));
        QCOMPARE(chats.size(), sentMode.isEmpty() ? 0 : 1);
        if (!sentMode.isEmpty()) {
            // The text is sent as it was given, while the outbox holds it trimmed: " q " from the
            // signed-out row is kept as "q".
            QCOMPARE(chats.first().jsonBody().value(QStringLiteral("message")).toString(), *text);
            QCOMPARE(chats.first().jsonBody().value(QStringLiteral("mode")).toString(), sentMode);
        }
        const QList<SelfOutboxEntry> kept = onDisk();
        QCOMPARE(kept.size(), queuedMode.isEmpty() ? 0 : 1);
        if (!queuedMode.isEmpty()) {
            QCOMPARE(kept.first().text, text->trimmed());
            QCOMPARE(kept.first().mode, queuedMode);
        }
        // A skipped ask leaves no notice, so the list stays empty for it.
        QStringList expected;
        if (result == int(AskResult::sent))
            expected = {t(u"self.messageSent")};
        else if (result == int(AskResult::queued))
            expected = {t(u"self.askQueued")};
        QCOMPARE(noticeTitles(), expected);
        QCOMPARE(m_chatSent, result == int(AskResult::sent) ? 1 : 0);
    }

    // While the chat window has its road installed, an ask goes there and not to the client; what
    // the road answers decides, as the client's answer would.
    void anOpenChatTakesTheAsk_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("result");
        QTest::newRow("answered") << true << int(AskResult::sent);
        QTest::newRow("failed") << false << int(AskResult::queued);
    }

    void anOpenChatTakesTheAsk()
    {
        QFETCH(bool, answers);
        QFETCH(int, result);
        QStringList asked;
        SelfCaptureIngest::setChatRoute([&](QString text, QString mode) -> QCoro::Task<SelfClient::ChatResponse> {
            asked.append(text + u'/' + mode);
            if (!answers)
                throw Error(QStringLiteral("SelfClient"), -1, QStringLiteral("stream ended"));
            // An empty response is enough: that the road returns without throwing counts as
            // delivered, whatever the answer holds.
            co_return SelfClient::ChatResponse {};
        });
        const AskResult got = runTask(SelfCaptureIngest::ingest(ask(u"on screen"_qs, u"journal"_qs)));
        // Removed before the checks, because the road refers to locals of this function and a
        // failing check returns at once.
        SelfCaptureIngest::setChatRoute({});
        QCOMPARE(int(got), result);
        QCOMPARE(asked, QStringList {u"on screen/journal"_qs});
        QVERIFY(m_fake->requests().isEmpty());
        QCOMPARE(onDisk().size(), answers ? 0 : 1);
        QCOMPARE(m_chatSent, answers ? 1 : 0);
    }

    void openSelfOnlyPostsTheNotice()
    {
        int opened = 0;
        NotificationCenter::shared().observe(
            QLatin1String(SelfCaptureIngest::kOpenSelf), m_outbox.get(), [&opened](const QVariantMap &) { ++opened; });
        // Text and mode are filled in to show that this action ignores them: nothing is queued,
        // sent or announced, and the outbox file is not even created.
        SelfCaptureRequest request = ask(u"ignored"_qs, u"plan"_qs);
        request.action = SelfCaptureAction::openSelf;
        QCOMPARE(runTask(SelfCaptureIngest::ingest(request)), AskResult::openedSelf);
        QCOMPARE(opened, 1);
        QVERIFY(m_fake->requests().isEmpty());
        QVERIFY(!QFileInfo::exists(outboxPath()));
        QVERIFY(m_center->requests.isEmpty());
    }

    void quietTimesHoldTheNoticeBack_data()
    {
        QTest::addColumn<QString>("quietStart");
        QTest::addColumn<QString>("quietEnd");
        QTest::addColumn<int>("pressure");
        QTest::addColumn<bool>("noticed");
        // The window runs over midnight. 23:30 lies after its start at 22:00, although it is also
        // later than its end at 07:00 on the same day, and still has to count as quiet.
        QTest::newRow("23:30 in 22:00-07:00") << u"22:00"_qs << u"07:00"_qs << int(NotifyPressure::Balanced) << false;
        // No quiet hours are set here, so the pressure setting alone holds the notice back.
        QTest::newRow("quiet pressure") << QString() << QString() << int(NotifyPressure::Quiet) << false;
        QTest::newRow("active, outside quiet hours")
            << u"07:00"_qs << u"08:00"_qs << int(NotifyPressure::Active) << true;
    }

    void quietTimesHoldTheNoticeBack()
    {
        QFETCH(QString, quietStart);
        QFETCH(QString, quietEnd);
        QFETCH(int, pressure);
        QFETCH(bool, noticed);
        NotifySettingsStore::setQuietStart(quietStart);
        NotifySettingsStore::setQuietEnd(quietEnd);
        NotifySettingsStore::setPressure(NotifyPressure(pressure));
        m_clock->set(QDateTime(QDate(2026, 3, 2), QTime(23, 30)));
        m_signedIn = false;
        QCOMPARE(runTask(SelfCaptureIngest::ingest(ask(u"later"_qs))), AskResult::queued);
        // Only the notice is held back. The ask itself is queued and reported as queued, quiet or
        // not.
        QCOMPARE(onDisk().size(), 1);
        QCOMPARE(m_center->requests.size(), noticed ? 1 : 0);
    }

    void anUnwritableFolderSaysWhereTheTextIs()
    {
        // The data folder is a file: nothing can be written below it.
        QFile blocker(m_home->filePath(QStringLiteral(".murmela")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Signed out, so no send can deliver the text either. The callback is then the only place
        // left for it, and its reply tells the user where to look.
        m_signedIn = false;
        QCOMPARE(runTask(SelfCaptureIngest::ingest(ask(u"keep me"_qs))), AskResult::notQueued);
        QCOMPARE(m_kept, u"keep me"_qs);
        QCOMPARE(noticeTitles(), QStringList {t(u"self.askNotQueued")});
        QCOMPARE(m_center->requests.first().body, u"on the clipboard"_qs);
    }

    // A full disk at the ask: the notice says what became of it, from the outbox's writes and the
    // send's outcome together.
    void aFullDiskAtTheAskIsToldAsItIs_data()
    {
        QTest::addColumn<bool>("laterWritesHold");
        QTest::addColumn<bool>("hangsUp");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("kept");
        // The write before the send fails, the disk recovers while the send waits, and the write
        // after the refusal succeeds. The entry is safe in the end, so the result is queued.
        QTest::newRow("the first write fails, the next holds it; the send is refused")
            << true << false << int(AskResult::queued) << t(u"self.askQueued") << t(u"self.askQueuedUnreachedBody")
            << 1;
        // The hang-up leaves open whether the question arrived, so the notice may not say that it
        // was not sent. The result is still notQueued, as no entry reached the disk.
        QTest::newRow("no write holds it; the send may have arrived")
            << false << true << int(AskResult::notQueued) << t(u"self.askUncertain")
            << t(u"self.askUncertainOnClipboardBody") << 0;
        QTest::newRow("no write holds it; the send is refused")
            << false << false << int(AskResult::notQueued) << t(u"self.askNotQueued") << u"on the clipboard"_qs << 0;
    }
    void aFullDiskAtTheAskIsToldAsItIs()
    {
        QFETCH(bool, laterWritesHold);
        QFETCH(bool, hangsUp);
        QFETCH(int, result);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(int, kept);
        m_fake->setHandler("POST", QStringLiteral("/v1/self/chat"), [hangsUp](const RecordedRequest &) {
            // Refused for good: a 5xx is an answer the service may have acted on.
            return hangsUp ? FakeResponse::hungUp() : FakeResponse::raw(422, "refused", "application/json");
        });
        // The send waits, after the first write, for the disk to be given back or not.
        QPromise<void> gate;
        gate.start();
        // A send needs a token, so holding the token back stops the ask between its first write
        // and its request.
        m_host.nextTokenWaitsFor = gate.future();
        qputenv("MURMELA_WRITE_FAILS", "self_outbox.json");
        // The task runs at once, up to the wait for the token, so its first write is already
        // scheduled when this returns. The flush then carries out that write while the variable
        // still makes it fail.
        auto asking = SelfCaptureIngest::ingest(ask(u"keep me"_qs));
        m_writer->flush();
        // Lifted after the flush and before the gate opens, so the first write has failed for
        // certain and only the later ones succeed.
        if (laterWritesHold)
            qunsetenv("MURMELA_WRITE_FAILS");
        gate.finish();
        QCOMPARE(int(runTask(std::move(asking))), result);
        QCOMPARE(sentMessages(), QStringList {u"keep me"_qs});
        QCOMPARE(noticeTitles(), QStringList {title});
        QCOMPARE(m_center->requests.first().body, body);
        QCOMPARE(onDisk().size(), kept);
    }

    // Each send counts as an attempt; only refusals count against the entry, and a send the
    // service may have taken (the connection closed unanswered, a failure on its side, an answer
    // that could not be read) stays in doubt.
    void drainKeepsTheFailedEntryInPlace_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("inDoubt");
        QTest::newRow("refused") << 400 << false << 1 << false;
        QTest::newRow("service broken") << 500 << false << 0 << true;
        // The handler answers this row with the body "no": the status says success, but nothing
        // confirms that the question was taken.
        QTest::newRow("unreadable answer") << 200 << false << 0 << true;
        // A 429 is neither a refusal nor a doubt, so only the number of attempts goes up.
        QTest::newRow("busy") << 429 << false << 0 << false;
        QTest::newRow("no answer") << 0 << true << 0 << true;
    }

    void drainKeepsTheFailedEntryInPlace()
    {
        QFETCH(int, status);
        QFETCH(bool, hangUp);
        QFETCH(int, refusals);
        QFETCH(bool, inDoubt);
        queue({u"one"_qs, u"two"_qs, u"three"_qs});
        // Only the middle entry fails. A drain that stopped at the first failure would not reach
        // "three", and one that moved the failed entry would change the order of the sends.
        m_fake->setHandler("POST", QStringLiteral("/v1/self/chat"), [&](const RecordedRequest &request) {
            if (request.jsonBody().value(QStringLiteral("message")).toString() != QLatin1String("two"))
                return FakeResponse::raw(200, kQueuedChatAnswer, "application/json");
            return hangUp ? FakeResponse::hungUp() : FakeResponse::raw(status, "no");
        });
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 2);
        QCOMPARE(sentMessages(), (QStringList {u"one"_qs, u"two"_qs, u"three"_qs}));
        const QList<SelfOutboxEntry> kept = onDisk();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().text, u"two"_qs);
        QCOMPARE(kept.first().attempts, 1);
        QCOMPARE(kept.first().refusalCount(), refusals);
        QCOMPARE(kept.first().inDoubtSince.has_value(), inDoubt);
        QVERIFY(kept.first().lastError.has_value());
        // Two entries were delivered, but listeners are told once for the whole drain, and the
        // user gets one notice for it.
        QCOMPARE(m_chatSent, 1);
        QStringList notices {t(u"self.messageSent")};
        if (inDoubt)
            notices.prepend(t(u"self.askUncertain"));
        QCOMPARE(noticeTitles(), notices);
    }

    // A send that failed in this run is not sent again by the launch's own drains (its start's,
    // the stored session's confirmation): however the launch orders them against the ask, the
    // message goes once. A later drain (an activation), the retry and the next run send it, once.
    void aFailedSendWaitsForALaterDrain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("byTheAsk");
        QTest::addColumn<QString>("later");
        QTest::newRow("busy at the ask, an activation") << 503 << true << u"activation"_qs;
        QTest::newRow("busy at the ask, the next run") << 503 << true << u"next run"_qs;
        QTest::newRow("busy at the launch, the retry") << 503 << false << u"retry"_qs;
        QTest::newRow("too many requests at the launch, the next run") << 429 << false << u"next run"_qs;
        // One refusal is far below the limit, so the entry is still open to automatic drains.
        QTest::newRow("refused at the ask, an activation") << 400 << true << u"activation"_qs;
    }

    void aFailedSendWaitsForALaterDrain()
    {
        QFETCH(int, status);
        QFETCH(bool, byTheAsk);
        QFETCH(QString, later);
        m_chatStatus = status;
        const QString text = u"Which seeds did I order?"_qs;
        if (byTheAsk) {
            QCOMPARE(runTask(SelfCaptureIngest::ingest(ask(text))), AskResult::queued);
        } else {
            queue({text});
            QCOMPARE(runTask(SelfCaptureIngest::drainOutbox(DrainKind::launch)), 0);
        }
        QCOMPARE(sentMessages(), QStringList {text});
        // Repeated, because holding back just the first launch drain would not be enough. The
        // attempts check below shows that these drains did not count as sends either.
        for (int drain = 0; drain < 3; ++drain)
            QCOMPARE(runTask(SelfCaptureIngest::drainOutbox(DrainKind::launch)), 0);
        QCOMPARE(sentMessages(), QStringList {text});
        QCOMPARE(onDisk().size(), 1);
        QCOMPARE(onDisk().first().attempts, 1);

        m_chatStatus = 200;
        int delivered = 0;
        if (later == u"activation") {
            delivered = runTask(SelfCaptureIngest::drainOutbox(DrainKind::automatic));
        } else if (later == u"retry") {
            delivered = runTask(SelfCaptureIngest::drainOutbox(DrainKind::retry));
        } else {
            m_writer->flush();
            // Imitates a restart. The entries are on disk, the outbox drops its memory of them,
            // and installing the environment again makes ingest start afresh; a launch drain may
            // then send what failed before.
            m_outbox->forget();
            SelfCaptureIngest::Environment environment {
                &m_host, [this] { return m_signedIn; }, nullptr, m_outbox.get(), m_clock.get(), {}};
            SelfCaptureIngest::install(environment);
            delivered = runTask(SelfCaptureIngest::drainOutbox(DrainKind::launch));
        }
        QCOMPARE(delivered, 1);
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        // One post for the failed send and one for the delivery. A third would mean that some
        // drain had repeated it.
        QCOMPARE(sentMessages(), (QStringList {text, text}));
        QVERIFY(onDisk().isEmpty());
    }

    // A capture whose request may have arrived (the service reads it and drops the connection) is
    // not sent again by the drains of launches and window openings: the history says whether the
    // service has it; when it does not, the user is told once, and only the retry sends it. Every
    // send is counted, and no text claims what did not happen.
    void aCaptureThatMayHaveArrivedIsNotResentBlindly_data()
    {
        QTest::addColumn<bool>("inHistory");
        QTest::newRow("the history has it") << true;
        QTest::newRow("the history lacks it") << false;
    }
    void aCaptureThatMayHaveArrivedIsNotResentBlindly()
    {
        QFETCH(bool, inHistory);
        bool dropping = true;
        m_fake->setHandler("POST", QStringLiteral("/v1/self/chat"), [&](const RecordedRequest &) {
            return dropping ? FakeResponse::hungUp() : FakeResponse::raw(200, kQueuedChatAnswer, "application/json");
        });
        const QString text = u"Which seeds did I order?"_qs;
        // The hang-up leaves the ask queued but in doubt, and the notice names the retry as the
        // way to send it again.
        QCOMPARE(runTask(SelfCaptureIngest::ingest(ask(text))), AskResult::queued);
        QCOMPARE(noticeTitles(), QStringList {t(u"self.askUncertain")});
        QCOMPARE(m_center->requests.first().body,
            AppLanguageStore::fillPlaceholders(t(u"self.askUncertainBody"), {t(u"self.captureOutboxRetry")}));
        QJsonArray items;
        if (inHistory) {
            // The history is matched by what the user said: same role, same text and a recent
            // time. The entry's own id is not part of it.
            items.append(QJsonObject {{u"id"_qs, u"h1"_qs}, {u"role"_qs, u"user"_qs}, {u"content"_qs, text},
                {u"created_at"_qs, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
        }
        m_fake->addRoute("GET", QStringLiteral("/v1/self/chat/history"),
            FakeResponse::json(200, QJsonObject {{u"items"_qs, items}}));
        for (int activation = 0; activation < 5; ++activation)
            runTask(SelfCaptureIngest::drainOutbox());
        QCOMPARE(sentMessages(), QStringList {text});
        const QList<SelfOutboxEntry> kept = onDisk();
        QCOMPARE(kept.size(), inHistory ? 0 : 1);
        if (inHistory) {
            // Finding the question in the history counts as its delivery: the entry goes and the
            // sent notice appears, without a second post.
            QCOMPARE(noticeTitles(), (QStringList {t(u"self.askUncertain"), t(u"self.messageSent")}));
            return;
        }
        // Told once, at the send.
        QCOMPARE(noticeTitles(), QStringList {t(u"self.askUncertain")});
        // Asking the history is not a send, so five drains later the count is still 1.
        QCOMPARE(kept.first().attempts, 1);
        QVERIFY(!kept.first().lastError.value_or(QString()).contains(u"not sent again"_qs));
        // The user's retry sends it, once.
        dropping = false;
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox(DrainKind::retry)), 1);
        QCOMPARE(sentMessages(), (QStringList {text, text}));
        QVERIFY(onDisk().isEmpty());
    }

    // A send killed midway leaves its entry in doubt on disk: the next start does not send it
    // blindly.
    void aSendCutByAKillStaysInDoubt()
    {
        queue({u"one"_qs});
        const QString id = m_outbox->load().first().id;
        // Marks the entry as being sent without sending it, which is the state a kill between mark
        // and answer leaves behind. The flush completes the write, so the future has its result
        // when it is asked for.
        QFuture<bool> marked = m_outbox->beginAttempt(id);
        m_writer->flush();
        QVERIFY(marked.result());
        const QList<SelfOutboxEntry> kept = onDisk();
        QCOMPARE(kept.first().attempts, 1);
        // Attempt and doubt are both on disk before any request has gone out. Written afterwards,
        // they would be lost in just the case they are for.
        QVERIFY(kept.first().inDoubtSince);
        // Drops the entries held in memory, so that the drain has to go by the file as a new start
        // would.
        m_outbox->forget();
        // An empty history does not confirm the question. The entry therefore stays, the user is
        // told once, and nothing is posted.
        m_fake->addRoute("GET", QStringLiteral("/v1/self/chat/history"),
            FakeResponse::json(200, QJsonObject {{u"items"_qs, QJsonArray()}}));
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        QVERIFY(sentMessages().isEmpty());
        QCOMPARE(noticeTitles(), QStringList {t(u"self.askUncertain")});
    }

    void anEntryRefusedTooOftenWaitsForTheRetry()
    {
        SelfOutboxEntry entry;
        entry.id = u"e1"_qs;
        entry.text = u"stubborn"_qs;
        entry.mode = u"reflect"_qs;
        entry.createdAt = u"2026-03-02T10:00:00Z"_qs;
        // No refusals are stored apart, so the attempts stand for them: refusalCount() starts at 7
        // and the 422 below brings it to kMaxAttempts. The entry is written to the file directly
        // because enqueue() starts new ones without a history.
        entry.attempts = 7;
        writeFile(QJsonDocument(QJsonArray {json::encode(entry)}).toJson());
        m_chatStatus = 422;
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        QCOMPARE(onDisk().size(), 1);
        QCOMPARE(onDisk().first().refusalCount(), SelfOutbox::kMaxAttempts);
        // The eighth refusal keeps it: automatic drains leave it, the retry sends it.
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        QCOMPARE(sentMessages().size(), 1);
        m_chatStatus = 200;
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox(DrainKind::retry)), 1);
        QCOMPARE(sentMessages().size(), 2);
        QVERIFY(onDisk().isEmpty());
    }

    void drainSendsNothingSignedOutOrEmpty()
    {
        queue({u"one"_qs});
        // Two different ways of being signed out are tried: the session says so, then the session
        // is there but the host has no token. Both leave the entry alone and say nothing to the
        // user.
        m_signedIn = false;
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        m_signedIn = true;
        m_host.token.reset();
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        QVERIFY(m_fake->requests().isEmpty());
        QCOMPARE(onDisk().size(), 1);
        QVERIFY(m_center->requests.isEmpty());
    }

    void aDamagedFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("readable");
        QTest::newRow("not JSON") << QByteArray("{oops") << 0;
        // The second entry has an id but no text and cannot be decoded. It must not cost the first
        // one, and the file is still set aside because something in it would be lost by the next
        // write.
        QTest::newRow("one bad entry") << QByteArray(
            R"([{"id":"a","text":"kept","mode":"plan","createdAt":"t","attempts":0},{"id":"b"}])")
                                       << 1;
    }

    void aDamagedFileIsMovedAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, readable);
        writeFile(content);
        // Counting makes the outbox read its file, and that read is what moves the damaged one
        // aside.
        QCOMPARE(m_outbox->count(), readable);
        const QStringList aside
            = QDir(QFileInfo(outboxPath()).absolutePath()).entryList({u"self_outbox.json.corrupt-*"_qs});
        QCOMPARE(aside.size(), 1);
        QFile copy(QFileInfo(outboxPath()).absolutePath() + u'/' + aside.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy has to match byte for byte, including the part that could not be read.
        QCOMPARE(copy.readAll(), content);
        // The outbox stays usable after the damage: a new entry joins those that were readable, so
        // one bad entry gives 1 + 1 = 2 on disk.
        QVERIFY(!m_outbox->enqueue(u"new"_qs, u"reflect"_qs).id.isEmpty());
        QCOMPARE(onDisk().size(), readable + 1);
    }

    void twoDrainsTogetherSendEachEntryOnce()
    {
        queue({u"one"_qs, u"two"_qs});
        m_fake->holdResponsesTo("POST", QStringLiteral("/v1/self/chat"));
        // Created before the drain starts, so that the signal for the first held response cannot
        // be missed.
        QSignalSpy held(m_fake.get(), &FakeService::responseHeld);
        std::optional<int> first;
        detach(
            [&]() -> QCoro::Task<void> {
                auto draining = SelfCaptureIngest::drainOutbox();
                first = co_await draining;
            }(),
            u"first drain"_qs);
        // The first drain's first send is out: the latch the second drain starts behind.
        QVERIFY(held.wait());
        // Returns 0 at once instead of waiting for the first drain, but leaves a request for one
        // more pass behind.
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        // Added while the drain runs: taken by the pass the second drain asked for.
        queue({u"three"_qs});
        m_fake->releaseHeld();
        QTRY_VERIFY(first.has_value());
        // The first drain reports all three: "one" and "two" from its own pass and "three" from
        // the extra one. The single sent signal checked below covers both passes.
        QCOMPARE(*first, 3);
        QCOMPARE(sentMessages(), (QStringList {u"one"_qs, u"two"_qs, u"three"_qs}));
        QVERIFY(onDisk().isEmpty());
        QCOMPARE(m_chatSent, 1);
    }

    // An ask sends its own question; a drain that starts meanwhile (at a launch, a sign-in)
    // leaves it to that send instead of posting it a second time, delivered or refused.
    void aDrainLeavesTheAskItsOwnSendIsSending_data()
    {
        QTest::addColumn<int>("chatStatus");
        QTest::addColumn<int>("result");
        QTest::newRow("delivered") << 200 << int(AskResult::sent);
        QTest::newRow("busy") << 503 << int(AskResult::queued);
    }

    void aDrainLeavesTheAskItsOwnSendIsSending()
    {
        QFETCH(int, chatStatus);
        QFETCH(int, result);
        m_chatStatus = chatStatus;
        QPromise<void> tokenGate;
        tokenGate.start();
        m_host.nextTokenWaitsFor = tokenGate.future();
        std::optional<AskResult> asked;
        detach(
            [&]() -> QCoro::Task<void> {
                auto asking = SelfCaptureIngest::ingest(ask(u"seeds"_qs));
                asked = co_await asking;
            }(),
            u"ask"_qs);
        // The ask's entry is queued and the ask waits for its token: the drain reads the outbox now.
        QTRY_VERIFY(!m_host.nextTokenWaitsFor);
        QVERIFY(!asked.has_value());
        // The entry is on disk and the user is signed in, so the drain would normally post it. It
        // returns 0 because that entry's own send is under way.
        QCOMPARE(runTask(SelfCaptureIngest::drainOutbox()), 0);
        QVERIFY(m_fake->requests("POST", QStringLiteral("/v1/self/chat")).isEmpty());
        tokenGate.finish();
        QTRY_VERIFY(asked.has_value());
        QCOMPARE(int(*asked), result);
        QCOMPARE(sentMessages(), QStringList {u"seeds"_qs});
        QCOMPARE(onDisk().size(), result == int(AskResult::sent) ? 0 : 1);
    }

    void aReadWaitsOnlyForItsOwnFile_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("ownWriteQueued");
        QTest::newRow("Self outbox") << u"self outbox"_qs << false;
        QTest::newRow("Self offline queue") << u"self offline queue"_qs << false;
        QTest::newRow("Mind outbox, written at once") << u"mind outbox"_qs << false;
        // The one row in which waiting is right: the outbox has forgotten its entries while their
        // write is still queued, so reading at once would miss the new one.
        QTest::newRow("Self outbox read again over its queued write") << u"self outbox"_qs << true;
    }

    // The launch reads these stores while the writer may be saving another file: a read waits
    // for the writes of its own file alone, and always for those.
    void aReadWaitsOnlyForItsOwnFile()
    {
        QFETCH(QString, store);
        QFETCH(bool, ownWriteQueued);
        writeFile(R"([{"id":"a","text":"kept","mode":"plan","createdAt":"t","attempts":0}])");
        const QString folder = QFileInfo(outboxPath()).absolutePath();
        QStringList read;
        {
            // Keeps the writer busy with a different file in the same folder for as long as this
            // block lasts.
            WriterHold hold(*m_writer, folder + u"/other.json"_qs);
            if (store == u"self outbox") {
                if (ownWriteQueued) {
                    // This write is queued behind the held one. With the memory dropped, load()
                    // can learn of "queued" only from the file and has to wait for the writer.
                    QVERIFY(!m_outbox->enqueue(u"queued"_qs, u"reflect"_qs).id.isEmpty());
                    m_outbox->forget();
                }
                for (const SelfOutboxEntry &entry : m_outbox->load())
                    read.append(entry.text);
            } else if (store == u"self offline queue") {
                SelfOfflineQueue queue(folder + u"/self_offline_queue.json"_qs, m_writer.get());
                // This store has no file yet, so the count is 0, and finding that out must not
                // involve the writer either.
                QCOMPARE(queue.count(), 0);
            } else {
                MindOutbox outbox(folder + u"/mind_outbox.json"_qs, m_writer.get());
                MindOutboxEntry entry;
                entry.id = u"m"_qs;
                entry.text = u"now"_qs;
                // Appends on the spot, although the writer is still stuck in the other file's
                // write.
                QVERIFY(outbox.appendNow(entry));
            }
            // Asked inside the block, while the hold still exists. It is true only if some caller
            // waited for the writer in the meantime.
            QCOMPARE(hold.waited(), ownWriteQueued);
        }
        if (store == u"self outbox")
            QCOMPARE(read, ownWriteQueued ? QStringList({u"kept"_qs, u"queued"_qs}) : QStringList {u"kept"_qs});
    }

    void anEntryAddedDuringADrainStays()
    {
        queue({u"one"_qs});
        m_fake->holdResponsesTo("POST", QStringLiteral("/v1/self/chat"));
        QSignalSpy held(m_fake.get(), &FakeService::responseHeld);
        std::optional<int> delivered;
        detach(
            [&]() -> QCoro::Task<void> {
                auto draining = SelfCaptureIngest::drainOutbox();
                delivered = co_await draining;
            }(),
            u"drain"_qs);
        QVERIFY(held.wait());
        queue({u"two"_qs});
        m_fake->releaseHeld();
        QTRY_VERIFY(delivered.has_value());
        // The drain works through the entries it found at its start. No second drain asks for
        // another pass here, unlike in twoDrainsTogetherSendEachEntryOnce(), so "two" is left for
        // the next one. It must also survive the removal of "one" from the file.
        QCOMPARE(*delivered, 1);
        const QList<SelfOutboxEntry> kept = onDisk();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().text, u"two"_qs);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfOutbox)
#include "tst_selfoutbox.moc"
