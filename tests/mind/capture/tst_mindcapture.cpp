/*
 * Drives the capture of text into Mind notebooks against a fake HTTP service: choosing the
 * notebook, classifying the text, queueing it in an outbox file, draining that file, and routing
 * dictations by rules. init() installs MindCaptureIngest with pointers to this class's members.
 * The tests then check what the service recorded, what a fresh reader finds in the outbox on disk,
 * and which notices were collected. The order behind most checks is that a capture is written to
 * disk, then sent, and removed only once it was accepted. Two tests run the work in a child
 * process and end it midway to show that this order holds.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/NotifySettingsStore.h"
#include "mind/capture/CaptureRouting.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/capture/MindCaptureService.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "platform/UserNotificationCenter.h"
#include "support/ChildProcess.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using Outcome = MindCaptureIngest::Outcome;

// Lets a list of rules be a column of a data table. The macro belongs outside any namespace, hence
// the full type name.
Q_DECLARE_METATYPE(QList<murmela::CaptureRule>)

namespace {

QJsonObject notebookJson(const QString &id, const QString &title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
}

// What the service answers when it takes a capture. Accepting routes need a body like this: a 200
// that cannot be read counts as doubtful, not as saved.
QJsonObject capturedSourceJson(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("notebook_id"), QStringLiteral("n1")},
        {QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("title"), QStringLiteral("T")},
        {QStringLiteral("status"), QStringLiteral("ready")}, {QStringLiteral("created_at"), QStringLiteral("t")},
        {QStringLiteral("updated_at"), QStringLiteral("t")}};
}

QJsonObject listJson(const QJsonArray &items)
{
    return {{QStringLiteral("items"), items}};
}

// Collects notices where a desktop would show them, so tests can count them and read their text.
class RecordingCenter final : public UserNotificationCenter
{
public:
    QList<UserNotificationRequest> requests;
    void add(const UserNotificationRequest &request) override { requests.append(request); }
};

// Builds a rule that is enabled and complete, so a test changes only what it is about. Leaving out
// app or keyword puts no condition on it. Lower priority numbers are tried first.
CaptureRule rule(const QString &id, qint64 priority, std::optional<QString> app = {},
    std::optional<QString> keyword = {}, const QString &kind = QStringLiteral("dictation"))
{
    CaptureRule r;
    r.id = id;
    r.priority = priority;
    r.enabled = true;
    r.eventKind = kind;
    r.appID = std::move(app);
    r.keyword = std::move(keyword);
    r.notebookID = QStringLiteral("nb-") + id;
    return r;
}

// The action has to be set: a default request opens Mind and ignores its text.
MindCaptureRequest saveText(const QString &text)
{
    MindCaptureRequest request;
    request.action = MindCaptureRequest::Action::SaveText;
    request.text = text;
    return request;
}

} // namespace

// The installed context holds raw pointers to m_host, m_network and m_outbox, and lambdas that use
// this object. It is therefore uninstalled before any of them goes away.
class TestMindCapture : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<MindStoreWriter> m_writer;
    std::unique_ptr<MindOutbox> m_outbox;
    std::shared_ptr<RecordingCenter> m_center;
    NetworkMonitor m_network;
    TestMindHost m_host;
    // Asked through a lambda at the time of a capture, so a test can sign out after init() has
    // already installed the context.
    bool m_signedIn = true;
    // Receives the text of a capture that could be neither sent nor written to disk.
    QString m_keptText;

    QString outboxPath() const { return m_home->filePath(QStringLiteral(".murmela/mind_outbox.json")); }

    // A save that names no notebook goes to the first one in this list, which is why the tests put
    // n1 here and then count the posts to its sources.
    void routeNotebooks(const QJsonArray &notebooks)
    {
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"), FakeResponse::json(200, listJson(notebooks)));
    }

    // The outbox as it is on disk, read by a fresh store.
    QList<MindOutboxEntry> onDisk()
    {
        // Waits for writes still pending. Without it the fresh outbox below could read the file as
        // it was before the last change.
        m_writer->flush();
        return MindOutbox(outboxPath(), m_writer.get()).load();
    }

    // The order one, two, three matters to the callers, which expect the entries to be sent in it.
    // A failed QVERIFY returns from this helper only, and the calling test would go on with a
    // shorter queue.
    void queueThree()
    {
        for (const char *text : {"one", "two", "three"})
            QVERIFY(MindCaptureIngest::enqueue(saveText(QString::fromLatin1(text)), QString::fromLatin1(text)));
    }

private Q_SLOTS:
    void init()
    {
        // The old home first: its end puts back the variables it found.
        m_home.reset();
        // A plain assignment without the reset above would build the new home before destroying
        // the old one, and the old one would then put its variables back over the new home's.
        m_home = std::make_unique<TempHome>();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_writer = std::make_unique<MindStoreWriter>();
        m_outbox = std::make_unique<MindOutbox>(outboxPath(), m_writer.get());
        // Host, sign-in, network and notice settings go back to a state in which a capture can be
        // sent and a notice can be shown. A test then changes just the one it is about.
        m_host = TestMindHost();
        m_host.base = m_fake->baseUrl(QStringLiteral("/v1/")).toString();
        m_signedIn = true;
        m_keptText.clear();
        m_network.pathUpdated(QNetworkInformation::Reachability::Online);
        m_center = std::make_shared<RecordingCenter>();
        MurmelaNotifier::setCenter(m_center);
        // Without preferences of its own, with balanced pressure and no quiet hours, a notice gets
        // through. Tests that expect one notice rely on this.
        MurmelaNotifier::setPreferencesProvider({});
        NotifySettingsStore::setPressure(NotifyPressure::Balanced);
        NotifySettingsStore::setQuietStart(QString());
        NotifySettingsStore::setQuietEnd(QString());
        // The last callback is the way out when the queue cannot be written: it takes the text and
        // returns the sentence that the notice shows.
        MindCaptureIngest::install({&m_host, [this] { return m_signedIn; }, &m_network, m_outbox.get(),
            [this](const QString &text) {
                m_keptText = text;
                return QStringLiteral("on the clipboard");
            }});
    }

    // Ingest is uninstalled before its outbox and host can go. The writer is flushed while the
    // home still exists, so no write is left over for a folder that is gone.
    void cleanup()
    {
        MindCaptureIngest::install({});
        MurmelaNotifier::setCenter(nullptr);
        m_writer->flush();
        m_home.reset();
    }

    // An explicit notebook id wins if it is still in the list. Otherwise the title or the fallback
    // id is tried, and failing those the first notebook is taken. A new one is created only when
    // the list is empty.
    void resolvesTheTargetNotebook_data()
    {
        QTest::addColumn<QJsonArray>("notebooks");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("explicitID");
        QTest::addColumn<std::optional<QString>>("fallbackID");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("createdTitle");
        using O = std::optional<QString>;
        const QJsonArray two {notebookJson(QStringLiteral("a"), QStringLiteral("Alpha")),
            notebookJson(QStringLiteral("b"), QStringLiteral("Work"))};
        QTest::newRow("explicit wins") << two << O(u"Work"_qs) << O(u"a"_qs) << O(u"b"_qs) << u"a"_qs << QString();
        QTest::newRow("deleted explicit, fallback")
            << two << O() << O(u"gone"_qs) << O(u"b"_qs) << u"b"_qs << QString();
        QTest::newRow("title ignoring case") << two << O(u"wORK"_qs) << O(u"gone"_qs) << O() << u"b"_qs << QString();
        // The title is compared without regard to case but is not trimmed: " Work" does not find
        // "Work". The result is the first notebook and not a new one, since the list is not empty.
        QTest::newRow("title with a space: first") << two << O(u" Work"_qs) << O() << O() << u"a"_qs << QString();
        QTest::newRow("no title: first") << two << O() << O() << O() << u"a"_qs << QString();
        QTest::newRow("none: created with title")
            << QJsonArray() << O(u"Ideas"_qs) << O() << O() << u"new"_qs << u"Ideas"_qs;
        // Without a title, the notebook that is created is named "Inbox".
        QTest::newRow("none: inbox") << QJsonArray() << O() << O() << O() << u"new"_qs << u"Inbox"_qs;
    }

    void resolvesTheTargetNotebook()
    {
        QFETCH(QJsonArray, notebooks);
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, explicitID);
        QFETCH(std::optional<QString>, fallbackID);
        QFETCH(QString, expected);
        QFETCH(QString, createdTitle);
        routeNotebooks(notebooks);
        // Creation answers with the id "new", which is in none of the lists, so the returned id
        // shows whether that path was taken.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, notebookJson(QStringLiteral("new"), createdTitle)));
        const QString id = runTask(
            MindCaptureService::resolveNotebookID(m_host.base, QStringLiteral("tok"), title, explicitID, fallbackID));
        QCOMPARE(id, expected);
        const auto created = m_fake->requests("POST", QStringLiteral("/v1/mind/notebooks"));
        // An empty createdTitle in the table means that no creation may happen at all, not that a
        // notebook without a title is created.
        QCOMPARE(created.size(), createdTitle.isEmpty() ? 0 : 1);
        if (!createdTitle.isEmpty())
            QCOMPARE(created.first().jsonBody().value(QStringLiteral("title")).toString(), createdTitle);
    }

    void classifiesTheCapturedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("text") << u"buy milk"_qs << u"text"_qs << u"Given"_qs;
        // An address is its own title and displaces the given one. Blanks around it are trimmed
        // before it is classified.
        QTest::newRow("address") << u"  https://example.com/a"_qs << u"url"_qs << u"https://example.com/a"_qs;
        QTest::newRow("video") << u"https://www.youtube.com/watch?v=abc"_qs << u"youtube"_qs
                               << u"https://www.youtube.com/watch?v=abc"_qs;
        // Text that merely contains something like an address stays text and keeps its given
        // title.
        QTest::newRow("not an address") << u"see http:/x"_qs << u"text"_qs << u"Given"_qs;
    }

    void classifiesTheCapturedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QString, title);
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, capturedSourceJson(u"s1"_qs)));
        MindCaptureRequest request = saveText(text);
        // Set for every row, so that a different title in the request shows it was replaced.
        request.sourceTitle = QStringLiteral("Given");
        runTask(MindCaptureService::apply(request, m_host.base, QStringLiteral("tok")));
        const QJsonObject body
            = m_fake->requests("POST", QStringLiteral("/v1/mind/notebooks/n1/sources")).first().jsonBody();
        QCOMPARE(body.value(QStringLiteral("type")).toString(), type);
        QCOMPARE(body.value(QStringLiteral("title")).toString(), title);
    }

    // The good path from end to end: the source is posted, the memory index is told, one notice is
    // shown, the entry leaves the disk, and the rest of the app hears of the new source.
    void aSaveReachesTheNotebookAndIsAnnounced()
    {
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, capturedSourceJson(u"s1"_qs)));
        m_fake->addRoute("POST", QStringLiteral("/v1/self/memory/index/mind-capture"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("indexed"), true}}));
        QSignalSpy added(&NotificationCenter::shared(), &NotificationCenter::posted);
        const auto result = runTask(MindCaptureIngest::ingest(saveText(u"hello"_qs)));
        QCOMPARE(result, (MindCaptureIngest::SaveResult {Outcome::Saved, u"n1"_qs}));
        // Polled for, since the index post may reach the service after ingest() has returned its
        // result.
        QTRY_COMPARE(m_fake->count("POST", QStringLiteral("/v1/self/memory/index/mind-capture")), 1);
        QCOMPARE(m_center->requests.size(), 1);
        QCOMPARE(onDisk().size(), 0);
        // Other notifications may pass through the same centre, so the loop looks for one that
        // carries both the right name and the notebook that was saved to.
        bool announced = false;
        for (const auto &signal : added)
            announced |= signal.at(0).toString() == QLatin1String(MindCaptureIngest::kSourceAdded)
                && signal.at(1).toMap().value(QStringLiteral("notebook")) == u"n1"_qs;
        QVERIFY(announced);
    }

    // Signed out, refused and out of service all end the same way for the text: it is queued.
    void failuresQueueTheCapture_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::newRow("signed out") << false << 200;
        QTest::newRow("refused") << true << 400;
        QTest::newRow("service down") << true << 503;
    }

    void failuresQueueTheCapture()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        m_signedIn = signedIn;
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"), FakeResponse::raw(status, "{}"));
        // Blanks around the text show that the queue stores it trimmed.
        MindCaptureRequest request = saveText(u"  dictated words \n"_qs);
        request.source = MindCaptureRequest::Source::DictationRoute;
        request.ruleID = QStringLiteral("  ");
        const auto result = runTask(MindCaptureIngest::ingest(request));
        QCOMPARE(result.outcome, Outcome::Queued);
        // Signed out, the capture goes straight to the queue without a request, so the 200 in that
        // row is never given.
        if (!signedIn)
            QCOMPARE(m_fake->requests().size(), 0);
        const auto entries = onDisk();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().text, u"dictated words"_qs);
        QCOMPARE(entries.first().kind, u"mind_capture"_qs);
        // A blank rule id is trimmed but stays present as an empty value. It is not turned into a
        // missing one.
        QCOMPARE(entries.first().ruleID, std::optional<QString>(QString()));
        // The failed send made by the save itself is not counted, not even a refusal. Attempts are
        // counted by drains.
        QCOMPARE(entries.first().attempts, 0);
    }

    void aDrainSendsEachEntryAndCountsTheRefusedOne()
    {
        queueThree();
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        int sent = 0;
        // Refuses the second send only. The drain has to go on to the third entry, so a refused
        // capture does not block those behind it.
        m_fake->setHandler("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"), [&sent](const RecordedRequest &) {
            return ++sent == 2 ? FakeResponse::raw(422, R"({"error":"too long"})", "application/json")
                               : FakeResponse::json(200, capturedSourceJson(QStringLiteral("s%1").arg(sent)));
        });
        QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
        // The result counts accepted entries, not entries tried: two of three.
        QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 2);
        const auto entries = onDisk();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().text, u"two"_qs);
        QCOMPARE(entries.first().attempts, 1);
        // The reason is taken from the "error" member of the service's answer and kept with the
        // entry.
        QCOMPARE(entries.first().lastError, std::optional<QString>(u"too long"_qs));
        int added = 0;
        for (const auto &signal : posted)
            added += signal.at(0).toString() == QLatin1String(MindCaptureIngest::kSourceAdded);
        // Each accepted entry is announced inside the app, but the user gets a single notice for
        // the whole drain.
        QCOMPARE(added, 2);
        QCOMPARE(m_center->requests.size(), 1);
    }

    // These answers speak of the service and not of the capture, so they must not use up its
    // attempts. Offline, no request is made at all, hence 0 in the last column.
    void transientFailuresCostNoAttempt_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("sent");
        QTest::newRow("offline") << false << 200 << 0;
        QTest::newRow("503") << true << 503 << 1;
        QTest::newRow("408") << true << 408 << 1;
        QTest::newRow("429") << true << 429 << 1;
    }

    void transientFailuresCostNoAttempt()
    {
        QFETCH(bool, online);
        QFETCH(int, status);
        QFETCH(int, sent);
        QVERIFY(MindCaptureIngest::enqueue(saveText(u"kept"_qs), u"kept"_qs));
        m_network.pathUpdated(
            online ? QNetworkInformation::Reachability::Online : QNetworkInformation::Reachability::Disconnected);
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"), FakeResponse::raw(status, "{}"));
        // One drain more than the limit. If a failure were counted here, the entry would have run
        // out of attempts and the last drain would not have sent it, so the number of posts below
        // would fall short.
        for (int drain = 0; drain < MindOutbox::kMaxAttempts + 1; ++drain)
            QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 0);
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/notebooks/n1/sources")),
            sent * (MindOutbox::kMaxAttempts + 1));
        const auto entries = onDisk();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().attempts, 0);
    }

    // A save that failed in this run is not sent again by the launch's own drains: however the
    // launch orders them against the capture, it goes once. A later drain (an activation, the
    // window's opening or retry) and the next run send it, once.
    void aFailedCaptureWaitsForALaterDrain_data()
    {
        // bySave tells where the first failure happens: in ingest() itself, or in a launch drain
        // over an entry that was queued before. nextRun tells how the entry is freed again: by a
        // new run, or by an ordinary drain.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bySave");
        QTest::addColumn<bool>("nextRun");
        QTest::newRow("busy at the save, an activation") << 503 << true << false;
        QTest::newRow("busy at the save, the next run") << 503 << true << true;
        QTest::newRow("refused at the launch, an activation") << 400 << false << false;
        QTest::newRow("busy at the launch, the next run") << 503 << false << true;
    }
    // Goes through two phases. While the service fails, one post is made and repeated launch
    // drains add none. Once it accepts, one more drain sends the entry, which makes two posts in
    // all.
    void aFailedCaptureWaitsForALaterDrain()
    {
        QFETCH(int, status);
        QFETCH(bool, bySave);
        QFETCH(bool, nextRun);
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        const QString sources = QStringLiteral("/v1/mind/notebooks/n1/sources");
        // The handler holds this variable by reference, so setting it to 200 later makes the
        // service recover without a new route.
        int answer = status;
        m_fake->setHandler("POST", sources, [&answer](const RecordedRequest &) {
            return answer == 200 ? FakeResponse::json(200, capturedSourceJson(u"s"_qs))
                                 : FakeResponse::raw(answer, "{}", "application/json");
        });
        const auto launchDrain
            = [] { return runTask(MindCaptureIngest::drainOutbox(MindCaptureIngest::DrainKind::launch)); };
        if (bySave) {
            QCOMPARE(runTask(MindCaptureIngest::ingest(saveText(u"words"_qs))).outcome, Outcome::Queued);
        } else {
            QVERIFY(MindCaptureIngest::enqueue(saveText(u"words"_qs), u"words"_qs));
            QCOMPARE(launchDrain(), 0);
        }
        QCOMPARE(m_fake->count("POST", sources), 1);
        // Three more launch drains leave the count at one post, and the entry is still on disk.
        for (int drain = 0; drain < 3; ++drain)
            QCOMPARE(launchDrain(), 0);
        QCOMPARE(m_fake->count("POST", sources), 1);
        QCOMPARE(onDisk().size(), 1);

        answer = 200;
        // Plays a restart within one process: the file is brought up to date, the outbox forgets
        // what it has in memory, and installing the same context again begins a new run. The flush
        // must come before forget(), or the entry might not be in the file yet.
        if (nextRun) {
            m_writer->flush();
            m_outbox->forget();
            MindCaptureIngest::install(MindCaptureIngest::installed());
            QCOMPARE(launchDrain(), 1);
        } else {
            QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 1);
        }
        // A last drain finds nothing left to send, which shows that the accepted entry was really
        // removed.
        QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 0);
        QCOMPARE(m_fake->count("POST", sources), 2);
        QVERIFY(onDisk().isEmpty());
    }

    // A capture Mind may have taken (it failed on its side, the connection ended after the
    // request, or its answer could not be read) carries no key Mind drops a second copy by: it is
    // sent once, then held for the user and told so, never sent again by a drain.
    void aCaptureMindMayHaveIsHeldForTheUser_data()
    {
        // In these three answers it is open whether the capture was stored. A 503, 408 or 429 is
        // treated otherwise: there the entry is simply sent again later.
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("500") << FakeResponse::raw(500, "{}");
        QTest::newRow("dropped after the request") << FakeResponse::hungUp();
        QTest::newRow("unreadable answer") << FakeResponse::raw(200, "<html>", "text/html");
    }
    // The outcome is still Queued, because the text is kept. The notice and the failed mark on the
    // entry are what set it apart from an ordinary queued capture.
    void aCaptureMindMayHaveIsHeldForTheUser()
    {
        QFETCH(FakeResponse, answer);
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"), answer);
        const auto result = runTask(MindCaptureIngest::ingest(saveText(u"words"_qs)));
        QCOMPARE(result.outcome, Outcome::Queued);
        QCOMPARE(result.notice, AppLanguageStore::shared().t(u"mind.saveToMindInDoubt"));
        for (int drain = 0; drain < 3; ++drain)
            QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 0);
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/notebooks/n1/sources")), 1);
        const auto entries = onDisk();
        QCOMPARE(entries.size(), 1);
        // Marked as failed after a single send, well before the limit on attempts. This mark is
        // what keeps the drains above from posting it again.
        QVERIFY(MindOutbox::hasFailed(entries.first()));
    }

    // A refused capture is not told as queued for a service out of reach: a refused sign-in says
    // to sign in, another refusal that Mind refused it.
    void aRefusedCaptureSaysWhatToDo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("401") << 401 << u"mind.saveToMindSignIn"_s;
        QTest::newRow("400") << 400 << u"mind.saveToMindRefused"_s;
        QTest::newRow("503") << 503 << u"mind.saveToMindQueued"_s;
    }
    // The outcome is the same for the three statuses and the entry is queued in each case, so the
    // notice is the only thing that tells the user what to do.
    void aRefusedCaptureSaysWhatToDo()
    {
        QFETCH(int, status);
        QFETCH(QString, notice);
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"), FakeResponse::raw(status, "{}"));
        const auto result = runTask(MindCaptureIngest::ingest(saveText(u"words"_qs)));
        QCOMPARE(result.outcome, Outcome::Queued);
        QCOMPARE(result.notice, AppLanguageStore::shared().t(notice));
        QCOMPARE(onDisk().size(), 1);
    }

    // After the last permitted refusal the entry is kept and not deleted, because it may be the
    // only copy of the user's words.
    void anEntryRefusedTooOftenStaysAndIsNotSentAgain()
    {
        QVERIFY(MindCaptureIngest::enqueue(saveText(u"kept"_qs), u"kept"_qs));
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"), FakeResponse::raw(400, "{}"));
        // Two drains more than the limit, to show that the posts stop exactly at it.
        for (int drain = 0; drain < MindOutbox::kMaxAttempts + 2; ++drain)
            runTask(MindCaptureIngest::drainOutbox());
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/notebooks/n1/sources")), MindOutbox::kMaxAttempts);
        const auto entries = onDisk();
        QCOMPARE(entries.size(), 1);
        QVERIFY(MindOutbox::hasFailed(entries.first()));
    }

    void everyDamagedFileIsKeptAsideNotWiped()
    {
        // A truncated file, then one of a newer format: each keeps a copy of its own.
        const QList<QByteArray> damaged {R"([{"id":"a","text":"kept words","createdAt":"t"},{"id":)",
            R"([{"id":"b","text":"newer words","createdAt":"t","attempts":"many"}])"};
        // Nothing has written to the data folder yet, so it has to be made before the file can be
        // put there.
        QDir().mkpath(QFileInfo(outboxPath()).path());
        // Signed out, each capture goes straight to the queue. That forces the outbox to read the
        // damaged file and then to write over it.
        m_signedIn = false;
        for (const QByteArray &bytes : damaged) {
            QFile file(outboxPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            // Makes the next use read the file again. Otherwise the outbox would go on with the
            // entries it holds in memory and never see the damage.
            m_outbox->forget();
            QCOMPARE(runTask(MindCaptureIngest::ingest(saveText(u"new"_qs))).outcome, Outcome::Queued);
        }
        const QStringList kept = m_outbox->setAsideCopies();
        // Two damaged files need two names. If the second copy took the first one's name, the
        // first content would be lost, so both are compared byte for byte below.
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.first(), outboxPath() + QStringLiteral(".unreadable"));
        for (int i = 0; i < 2; ++i) {
            QFile aside(kept.at(i));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), damaged.at(i));
            // The copies hold the user's words, so neither the group nor others may read them.
            QCOMPARE(
                aside.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        }
        // Only the last capture is left: the second damaged file replaced what the first round had
        // queued, and the entry whose attempts are text is not taken over into the queue.
        QCOMPARE(onDisk().size(), 1);
        // Acknowledging empties the list of copies the user still has to be told about.
        m_outbox->acknowledgeSetAside();
        QVERIFY(m_outbox->setAsideCopies().isEmpty());
    }

    // An outbox cut short by an earlier run: at the first reading (the launch) the file is kept
    // aside as it was, and each entry before the cut is queued, sent and named in the banner.
    void aLaunchWithATruncatedOutboxQueuesTheCompleteEntries()
    {
        // The second text contains braces, a comma and escaped quotes, so finding the end of an
        // entry by counting braces without regard to strings would cut it wrongly. The third entry
        // breaks off inside a member name and cannot be recovered.
        const QByteArray truncated = "[{\"id\":\"a\",\"text\":\"first words\",\"createdAt\":\"t\"}, "
                                     "{\"id\":\"b\",\"text\":\"second {words}, \\\"quoted\\\"\",\"createdAt\":\"t\"},"
                                     "{\"id\":\"c\",\"te";
        QDir().mkpath(QFileInfo(outboxPath()).path());
        QFile file(outboxPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(truncated);
        file.close();
        m_outbox->forget();
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, capturedSourceJson(QStringLiteral("s1"))));

        QStringList queued;
        for (const MindOutboxEntry &entry : m_outbox->load())
            queued.append(entry.text);
        // The recovered texts come back unescaped and in the order of the file.
        QCOMPARE(queued, (QStringList {u"first words"_qs, u"second {words}, \"quoted\""_qs}));
        QCOMPARE(m_outbox->setAsideCopies(), QStringList {outboxPath() + QStringLiteral(".unreadable")});
        // The count covers the entries taken from the damaged file, here the two complete ones.
        QCOMPARE(m_outbox->recoveredCount(), 2);
        QFile aside(outboxPath() + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), truncated);
        // A fresh reader finds the two entries in the main file, so the recovery was written back
        // and does not exist in memory alone.
        QCOMPARE(onDisk().size(), 2);

        QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 2);
        QStringList sent;
        for (const RecordedRequest &request : m_fake->requests("POST", QStringLiteral("/v1/mind/notebooks/n1/sources")))
            sent.append(request.jsonBody().value(QStringLiteral("text")).toString());
        // Recovered entries go out like any others, in the order in which they were queued.
        QCOMPARE(sent, queued);
        QVERIFY(onDisk().isEmpty());
    }

    // The capture is on disk before it is sent: a process ended while the save is out at the
    // service leaves it queued.
    void aCaptureOutlivesTheProcessSavingIt_data()
    {
        // Both endings are tried: one gives the process no chance to do anything more, the other
        // lets it leave by its own exit path.
        QTest::addColumn<bool>("killed");
        QTest::newRow("SIGKILL") << true;
        QTest::newRow("quit") << false;
    }

    void aCaptureOutlivesTheProcessSavingIt()
    {
        QFETCH(bool, killed);
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        const QString sources = QStringLiteral("/v1/mind/notebooks/n1/sources");
        m_fake->addRoute("POST", sources, FakeResponse::raw(503, "{}"));
        // The answer is held, so the child gets neither an acceptance nor a refusal. Whatever is
        // on disk was written before the send.
        m_fake->holdResponsesTo("POST", sources);
        QProcess child;
        endWithTest(child);
        child.start(QStringLiteral(MURMELA_MIND_CAPTURE_CHILD), {u"save"_qs, m_host.base, u"words in flight"_qs});
        QVERIFY(child.waitForStarted());
        // One held answer means that the child's request has arrived. The long limit leaves time
        // for a whole process to start first.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->heldCount(), 1, 20000);
        if (killed) {
            child.kill();
        } else {
            child.write("quit\n");
        }
        QVERIFY(child.waitForFinished());
        // A killed process has no exit code worth checking, but one that was asked to quit has to
        // end normally.
        if (!killed)
            QCOMPARE(child.exitCode(), 0);
        // Read only after the child has ended, so that no other process is still writing the file.
        const auto entries = onDisk();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().text, u"words in flight"_qs);
    }

    // An accepted entry has to leave the disk before the next one is sent. If the removal waited
    // for the end of the drain, a process killed in between would send the first entry again at
    // the next start.
    void aDrainKilledAfterAnAcceptSendsItOnce()
    {
        queueThree();
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        const QString sources = QStringLiteral("/v1/mind/notebooks/n1/sources");
        m_fake->addRoute("POST", sources, FakeResponse::json(200, capturedSourceJson(u"s"_qs)));
        m_fake->holdResponsesTo("POST", sources);
        // What the file holds as each send arrives: an accepted entry is gone before the next goes.
        QList<QStringList> onDiskAtSend;
        // Takes a snapshot of the file whenever a post arrives, using a writer and an outbox of
        // its own, so the snapshot shows the disk and not this process's memory.
        connect(m_fake.get(), &FakeService::requestReceived, this, [&](const RecordedRequest &request) {
            if (request.method != "POST" || request.path != sources)
                return;
            QStringList texts;
            MindStoreWriter reader;
            for (const MindOutboxEntry &entry : MindOutbox(outboxPath(), &reader).load())
                texts.append(entry.text);
            onDiskAtSend.append(texts);
        });
        QProcess child;
        endWithTest(child);
        child.start(QStringLiteral(MURMELA_MIND_CAPTURE_CHILD), {u"drain"_qs, m_host.base});
        QVERIFY(child.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->heldCount(), 1, 20000);
        // The first is accepted; the second is out when the process dies.
        m_fake->releaseHeldFrom(0);
        // The second post proves that the child has dealt with the first answer. Only then is it
        // killed.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->count("POST", sources), 2, 20000);
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(onDiskAtSend.size(), 2);
        // When the second post arrived, "one" was already gone from the file, while "two" was
        // still there although it was on its way.
        QCOMPARE(onDiskAtSend.at(1), (QStringList {u"two"_qs, u"three"_qs}));
        // Ends the snapshots before this process starts to drain. The lambda refers to local
        // variables of this test and must not be called once they are gone.
        disconnect(m_fake.get(), &FakeService::requestReceived, this, nullptr);
        m_fake->releaseHeld();
        // Forgets the child's posts, so the list below holds only what this process sends.
        m_fake->clearRequests();
        m_outbox->forget();
        QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 2);
        QStringList sent;
        for (const RecordedRequest &request : m_fake->requests("POST", sources))
            sent.append(request.jsonBody().value(QStringLiteral("text")).toString());
        // "two" is sent again because its answer never came back to the child. "one" is not.
        QCOMPARE(sent, (QStringList {u"two"_qs, u"three"_qs}));
        QCOMPARE(onDisk().size(), 0);
    }

    void aSaveAndADrainSendTheCaptureOnce()
    {
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        const QString sources = QStringLiteral("/v1/mind/notebooks/n1/sources");
        m_fake->addRoute("POST", sources, FakeResponse::json(200, capturedSourceJson(u"s"_qs)));
        m_fake->holdResponsesTo("POST", sources);
        // The save is started but not waited for yet, so that a drain can be run while its request
        // is out.
        auto save = MindCaptureIngest::ingest(saveText(u"once"_qs));
        QTRY_COMPARE(m_fake->heldCount(), 1);
        // The entry is in the file while the request is out, so a drain could find it there. The
        // check below shows that the drain leaves it to the save.
        QCOMPARE(onDisk().size(), 1);
        QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 0);
        m_fake->releaseHeld();
        QCOMPARE(runTask(std::move(save)).outcome, Outcome::Saved);
        QCOMPARE(m_fake->count("POST", sources), 1);
        QCOMPARE(onDisk().size(), 0);
    }

    // The worst case: the text can be neither sent nor stored. It is handed to the callback, and
    // the sentence that returns becomes the body of the notice, so the user learns where the words
    // are.
    void aFailedWriteIsReportedAsFailed()
    {
        m_signedIn = false;
        // A file where the data folder should be: the write cannot succeed.
        QFile blocker(QFileInfo(outboxPath()).path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_outbox->forget();
        const auto result = runTask(MindCaptureIngest::ingest(saveText(u"precious"_qs)));
        QCOMPARE(result.outcome, Outcome::NotQueued);
        QCOMPARE(m_keptText, u"precious"_qs);
        QCOMPARE(m_center->requests.size(), 1);
        QCOMPARE(m_center->requests.first().body, u"on the clipboard"_qs);
        // An entry that could not be written is not kept in memory either. The count would
        // otherwise promise something that is lost at the next start.
        QCOMPARE(m_outbox->count(), 0);
    }

    void concurrentDrainsSendEachEntryOnce()
    {
        queueThree();
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("N"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, capturedSourceJson(u"s"_qs)));
        // Stops the first drain at its first request, which leaves it running while the second is
        // started.
        m_fake->holdResponses();
        auto first = MindCaptureIngest::drainOutbox();
        QTRY_COMPARE(m_fake->heldCount(), 1);
        // The second drain does not wait for the first and does not share its work. It returns 0
        // at once, and the first one reports all three entries.
        QCOMPARE(runTask(MindCaptureIngest::drainOutbox()), 0);
        m_fake->releaseHeld();
        QCOMPARE(runTask(std::move(first)), 3);
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/notebooks/n1/sources")), 3);
        QCOMPARE(onDisk().size(), 0);
    }

    // The first row lets the notice through. In each of the others one gate is shut: the tips
    // switch, the quiet hours or the pressure.
    void noticesFollowTheNotificationGate_data()
    {
        QTest::addColumn<bool>("tips");
        QTest::addColumn<bool>("quietHours");
        QTest::addColumn<int>("pressure");
        QTest::addColumn<int>("notices");
        QTest::newRow("shown") << true << false << int(NotifyPressure::Active) << 1;
        QTest::newRow("tips off") << false << false << int(NotifyPressure::Balanced) << 0;
        QTest::newRow("quiet hours") << true << true << int(NotifyPressure::Balanced) << 0;
        QTest::newRow("quiet pressure") << true << false << int(NotifyPressure::Quiet) << 0;
    }

    void noticesFollowTheNotificationGate()
    {
        QFETCH(bool, tips);
        QFETCH(bool, quietHours);
        QFETCH(int, pressure);
        QFETCH(int, notices);
        // The value is copied into the provider, which stays installed after this test has
        // returned and until init() clears it.
        MurmelaNotifier::setPreferencesProvider([tips] {
            NotificationPreferences preferences;
            preferences.tips = tips;
            return preferences;
        });
        NotifySettingsStore::setPressure(NotifyPressure(pressure));
        if (quietHours) {
            // The quiet span reaches an hour to either side of now. Close to midnight it wraps: at
            // 00:30 it runs from 23:30 to 01:30, so the start may be later than the end.
            const QTime now = QTime::currentTime();
            NotifySettingsStore::setQuietStart(now.addSecs(-3600).toString(u"HH:mm"_qs));
            NotifySettingsStore::setQuietEnd(now.addSecs(3600).toString(u"HH:mm"_qs));
        }
        m_signedIn = false;
        QCOMPARE(runTask(MindCaptureIngest::ingest(saveText(u"words"_qs))).outcome, Outcome::Queued);
        QCOMPARE(m_center->requests.size(), notices);
        // The gate concerns the notice alone. The capture is queued in every row, shown or not.
        QCOMPARE(onDisk().size(), 1);
    }

    void matchesTheFirstFittingRule_data()
    {
        QTest::addColumn<QList<CaptureRule>>("rules");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("expected"); // empty: none
        // Both rules have priority 0 and would come first if they were not skipped, so the row
        // that uses them expects the later rule c.
        CaptureRule disabled = rule(u"off"_qs, 0);
        disabled.enabled = false;
        CaptureRule noNotebook = rule(u"nonb"_qs, 0);
        noNotebook.notebookID.clear();
        // The lowest number goes first and equal numbers keep the order of the list: b and c share
        // 1, so b wins over c, and a with 10 comes last.
        QTest::newRow("priority, then list order") << QList {rule(u"a"_qs, 10), rule(u"b"_qs, 1), rule(u"c"_qs, 1)}
                                                   << u"x"_qs << u"org.gnome.TextEditor"_qs << u"b"_qs;
        QTest::newRow("event kind is exact")
            << QList {rule(u"a"_qs, 0, {}, {}, u"Dictation"_qs), rule(u"b"_qs, 1, {}, {}, u"meeting"_qs)} << u"x"_qs
            << u"app"_qs << QString();
        QTest::newRow("disabled and no notebook are skipped")
            << QList {disabled, noNotebook, rule(u"c"_qs, 5)} << u"x"_qs << u"app"_qs << u"c"_qs;
        QTest::newRow("app pattern exact, ignoring case")
            << QList {rule(u"a"_qs, 0, u"org.gnome.texteditor"_qs)} << u"x"_qs << u"org.gnome.TextEditor"_qs << u"a"_qs;
        QTest::newRow("app pattern is not a prefix") << QList {rule(u"a"_qs, 0, u"org.gnome.texteditor"_qs)} << u"x"_qs
                                                     << u"org.gnome.TextEditorWidget"_qs << QString();
        // Only a star at the end makes a prefix pattern, compared without regard to case.
        // Elsewhere the star is an ordinary character.
        QTest::newRow("app prefix pattern")
            << QList {rule(u"a"_qs, 0, u"org.gnome.*"_qs)} << u"x"_qs << u"ORG.GNOME.Nautilus"_qs << u"a"_qs;
        QTest::newRow("star inside has no meaning")
            << QList {rule(u"a"_qs, 0, u"org.*.x"_qs)} << u"x"_qs << u"org.a.x"_qs << QString();
        // The keyword is trimmed and then searched for anywhere in the text, not as a whole word:
        // "project x" is found in "project xylophone".
        QTest::newRow("keyword substring ignoring case") << QList {rule(u"a"_qs, 0, {}, u" Project X "_qs)}
                                                         << u"notes for project xylophone"_qs << u""_qs << u"a"_qs;
        // Rule a asks for a word that the text lacks. Rule b matches anything: "*" fits even an
        // unknown app, and a blank keyword sets no condition.
        QTest::newRow("keyword missing") << QList {rule(u"a"_qs, 0, {}, u"budget"_qs),
            rule(u"b"_qs, 9, u"*"_qs, u"  "_qs)}
                                         << u"hello"_qs << u""_qs << u"b"_qs;
    }

    void matchesTheFirstFittingRule()
    {
        QFETCH(QList<CaptureRule>, rules);
        QFETCH(QString, text);
        QFETCH(QString, app);
        QFETCH(QString, expected);
        const auto matched = CaptureRouting::matchRules(rules, text, app);
        QCOMPARE(matched ? matched->id : QString(), expected);
    }

    // The bad rule lacks its notebook id. One such rule discards the whole list, though the other
    // settings in the same body are kept. Rules of a wrong JSON type read as an empty list.
    void readsThePreferences_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("defaultNotebook");
        QTest::addColumn<int>("rules");
        const QByteArray good = R"({"id":"r1","priority":1,"enabled":true,"event_kind":"dictation","notebook_id":"n"})";
        const QByteArray bad = R"({"id":"r2","priority":1,"enabled":true,"event_kind":"dictation"})";
        QTest::newRow("nothing set") << QByteArray("{}") << false << QString() << 0;
        // The default notebook id is trimmed: the blanks and the line break around "nb" go. The
        // same rule given twice counts as two, so repeats are not merged.
        QTest::newRow("all set") << R"({"mind_capture_enabled":true,"mind_capture_dictation_auto":true,)"
                                    R"("mind_capture_default_notebook_id":"  nb\n","mind_capture_rules":[)"
                + good + "," + good + "]}"
                                 << true << u"nb"_qs << 2;
        QTest::newRow("one rule without notebook empties all")
            << R"({"mind_capture_enabled":true,"mind_capture_rules":[)" + good + "," + bad + "," + good + "]}" << true
            << QString() << 0;
        QTest::newRow("rules null") << QByteArray(R"({"mind_capture_rules":null})") << false << QString() << 0;
        QTest::newRow("rules a string") << QByteArray(R"({"mind_capture_rules":"x"})") << false << QString() << 0;
        QTest::newRow("rules a number") << QByteArray(R"({"mind_capture_rules":3})") << false << QString() << 0;
    }

    void readsThePreferences()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, enabled);
        QFETCH(QString, defaultNotebook);
        QFETCH(int, rules);
        // Without this a row could be served the cached answer of the row before and never ask its
        // own route.
        CaptureRouting::resetCache();
        m_fake->addRoute(
            "GET", QStringLiteral("/v1/sync/preferences"), FakeResponse::raw(200, body, "application/json"));
        const auto prefs = runTask(CaptureRouting::loadPrefs(m_host.base, QStringLiteral("tok")));
        QCOMPARE(prefs.enabled, enabled);
        QCOMPARE(prefs.defaultNotebookID, defaultNotebook);
        QCOMPARE(prefs.rules.size(), rules);
        QCOMPARE(m_fake->requests().first().header("Authorization"), QByteArray("Bearer tok"));
    }

    void thePreferencesAreKeptFor300Seconds()
    {
        CaptureRouting::resetCache();
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // The time is passed in, so the test can move 300 or 5000 seconds ahead without waiting.
        const auto load = [&](int afterSeconds) {
            return runTask(CaptureRouting::loadPrefs(m_host.base, QStringLiteral("tok"), start.addSecs(afterSeconds)));
        };
        // Answered in this order; the last answer stays.
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"), FakeResponse::raw(503, "{}"));
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"),
            FakeResponse::raw(200, R"({"mind_capture_enabled":true})", "application/json"));
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"), FakeResponse::raw(204, ""));
        // With nothing kept yet, a failed request gives the disabled preferences. That result is
        // not kept: the next call at the same moment asks again and finds capture enabled.
        QCOMPARE(load(0), CaptureRouterPrefs::disabled());
        QVERIFY(load(0).enabled);
        // At 299 seconds the kept answer still serves, so there have been two requests. At 300 the
        // third one is made.
        QVERIFY(load(299).enabled);
        QCOMPARE(m_fake->count("GET", QStringLiteral("/v1/sync/preferences")), 2);
        // The new answer has no body to read, and the older preferences stay in force, so a bad
        // moment at the service does not switch routing off.
        QVERIFY(load(300).enabled);
        QCOMPARE(m_fake->count("GET", QStringLiteral("/v1/sync/preferences")), 3);
        QVERIFY(load(5000).enabled);
        // The cache belongs to the process and not to this test, and would carry over to the next
        // one.
        CaptureRouting::resetCache();
    }

    void suggestsATitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The text is trimmed first and then cut at its first line end. A Unicode paragraph
        // separator counts as one, too.
        QTest::newRow("blank") << u" \n "_qs << u"Untitled source"_qs;
        QTest::newRow("two lines") << u"  first line\r\nsecond"_qs << u"first line"_qs;
        QTest::newRow("paragraph separator") << u"a\u2029b"_qs << u"a"_qs;
        // Exactly 80 characters stay as they are. From 81 on, the title is the first 80 plus an
        // ellipsis, so a shortened title is 81 characters long.
        QTest::newRow("80") << QString(80, u'x') << QString(80, u'x');
        QTest::newRow("81") << QString(81, u'x') << QString(80, u'x') + u"…"_qs;
    }

    void suggestsATitle()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CaptureRouterPreview::suggestedTitle(text), expected);
    }

    // The id is trimmed both when the flag is stored and when it is asked for, so "r1 " and " r1"
    // mean the same rule. A blank id is never remembered, or one tick would silence the question
    // for captures without a rule.
    void theSkipFlagBelongsToTheTrimmedRule()
    {
        QVERIFY(!CaptureRouterPreview::shouldSkipConfirm(u"r1"_qs));
        CaptureRouterPreview::rememberDontAsk(u"r1 "_qs);
        QVERIFY(CaptureRouterPreview::shouldSkipConfirm(u" r1"_qs));
        CaptureRouterPreview::rememberDontAsk(u"  "_qs);
        QVERIFY(!CaptureRouterPreview::shouldSkipConfirm(u"  "_qs));
    }

    // The confirm dialog's answers: cancel saves nothing, confirm saves under the given or the
    // suggested title, "don't ask" turns the next one into the notice; a cancelled tick is not kept.
    void routesADictationAfterTheNoticeOrTheDialog_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("fieldTitle");
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<QString>("savedTitle"); // empty: nothing saved
        QTest::addColumn<bool>("nextAsks");
        QTest::newRow("cancel") << false << u"x"_qs << false << QString() << true;
        QTest::newRow("cancel with the tick") << false << u"x"_qs << true << QString() << true;
        QTest::newRow("confirm with a title") << true << u"Mine"_qs << false << u"Mine"_qs << true;
        QTest::newRow("confirm, emptied title") << true << QString() << false << u"plan the trip"_qs << true;
        QTest::newRow("confirm, don't ask") << true << QString() << true << u"plan the trip"_qs << false;
    }

    // Routes two dictations through the same rule. The first always asks. Whether the second asks
    // again or just shows a notice tells if the "don't ask" tick was kept.
    void routesADictationAfterTheNoticeOrTheDialog()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, fieldTitle);
        QFETCH(bool, dontAsk);
        QFETCH(QString, savedTitle);
        QFETCH(bool, nextAsks);
        CaptureRouting::resetCache();
        // The rule id is made from the row's name with the blanks taken out, so a tick remembered
        // in one row cannot apply to the rule of another.
        const QString ruleID = QStringLiteral("rule-%1").arg(QString::fromLatin1(QTest::currentDataTag())).remove(u' ');
        // preview_before_ingest is what brings up the dialog. The rule's notebook n1 differs from
        // the default "def", so the post shows that the rule's choice was followed.
        const QJsonObject rule {{u"id"_qs, ruleID}, {u"priority"_qs, 1}, {u"enabled"_qs, true},
            {u"event_kind"_qs, u"dictation"_qs}, {u"app_id"_qs, u"org.gnome.TextEditor"_qs},
            {u"notebook_id"_qs, u"n1"_qs}, {u"preview_before_ingest"_qs, true}};
        const QJsonObject prefs {{u"mind_capture_enabled"_qs, true}, {u"mind_capture_dictation_auto"_qs, true},
            {u"mind_capture_default_notebook_id"_qs, u"def"_qs}, {u"mind_capture_rules"_qs, QJsonArray {rule}}};
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"), FakeResponse::json(200, prefs));
        routeNotebooks({notebookJson(QStringLiteral("n1"), QStringLiteral("Trips"))});
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, capturedSourceJson(u"s1"_qs)));
        int asked = 0;
        int noticed = 0;
        CaptureRouting::CaptureRoutingUI ui;
        // Calls done() at once, so the task under test does not depend on anyone closing the
        // notice. The same goes for the answer given in confirm below.
        ui.notice = [&noticed](QString, QString matchedBy, QString title, double, std::function<void()> done) {
            ++noticed;
            QCOMPARE(matchedBy, u"rule"_qs);
            QCOMPARE(title, u"Trips"_qs);
            done();
        };
        ui.confirm = [&](QString title, QString matchedBy, QString snippet, QString suggested, QString,
                         bool allowDontAsk, std::function<void(CaptureRouting::CaptureDecision)> answered) {
            ++asked;
            QCOMPARE(title, u"Trips"_qs);
            QCOMPARE(matchedBy, u"rule"_qs);
            QCOMPARE(snippet, u"plan the trip"_qs);
            QCOMPARE(suggested, u"plan the trip"_qs);
            QVERIFY(allowDontAsk);
            answered({confirmed, fieldTitle, dontAsk});
        };
        const bool routed = runTask(CaptureRouting::routeDictation(
            u" plan the trip\n"_qs, u"org.gnome.TextEditor"_qs, m_host.base, QStringLiteral("tok"), ui));
        // The result says whether the text was saved, not whether a rule matched: a cancelled
        // dialog gives false.
        QCOMPARE(routed, !savedTitle.isEmpty());
        QCOMPARE(asked, 1);
        const auto posts = m_fake->requests("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"));
        QCOMPARE(posts.size(), savedTitle.isEmpty() ? 0 : 1);
        if (!savedTitle.isEmpty()) {
            QCOMPARE(posts.first().jsonBody().value(QStringLiteral("title")).toString(), savedTitle);
            // The saved text is trimmed, like the snippet that the dialog was shown.
            QCOMPARE(posts.first().jsonBody().value(QStringLiteral("text")).toString(), u"plan the trip"_qs);
        }
        runTask(CaptureRouting::routeDictation(
            u"plan the trip"_qs, u"org.gnome.TextEditor"_qs, m_host.base, QStringLiteral("tok"), ui));
        // The two counters mirror each other: the second dictation either raises asked to 2 or
        // raises noticed to 1, never both.
        QCOMPARE(asked, nextAsks ? 2 : 1);
        QCOMPARE(noticed, nextAsks ? 0 : 1);
        CaptureRouting::resetCache();
    }

    // Covers requests that must leave no entry, no request and no notice behind.
    void requestsThatSaveNothing()
    {
        // Its action is left at the default, so the text is ignored. The only effect is the
        // notification that opens Mind.
        MindCaptureRequest open;
        open.text = QStringLiteral("ignored");
        QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
        QCOMPARE(runTask(MindCaptureIngest::ingest(open)).outcome, Outcome::OpenedMind);
        QCOMPARE(posted.first().at(0).toString(), QLatin1String(MindCaptureIngest::kOpenMind));
        QCOMPARE(runTask(MindCaptureIngest::ingest(saveText(QString()))).outcome, Outcome::Skipped);
        // Queueing blank text reports success although nothing is stored, so a caller must not
        // take true to mean that an entry exists.
        QVERIFY(MindCaptureIngest::enqueue(saveText(u" \n "_qs), u" \n "_qs));
        QCOMPARE(onDisk().size(), 0);
        QCOMPARE(m_fake->requests().size(), 0);
        QCOMPARE(m_center->requests.size(), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindCapture)
#include "tst_mindcapture.moc"
