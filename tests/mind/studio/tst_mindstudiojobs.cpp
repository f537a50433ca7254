/*
 * Drives studio generation, note saving and the small rules for labels, progress, links and export
 * names against a fake HTTP service. A generation posts a start request, polls the job until it
 * ends and then fetches the artifact; it reports to the pane only through the callbacks of a
 * MindStudioRunSink, which Recorder turns into plain fields. Time comes from an injected clock, so
 * a run of two minutes ends at once. Jobs left behind go into the process-wide
 * MindStudioPendingJobs, which is why init() and cleanup() both clear it. Replies can be held back
 * to catch a run or a save midway.
 */
#include <QtTest>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/studio/MindStudioKinds.h"
#include "mind/studio/MindStudioLinks.h"
#include "mind/studio/MindStudioNoteSaver.h"
#include "mind/studio/MindStudioRun.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// Time moves only when the run sleeps, by exactly what it asked for.
class StepClock final : public MindStudioClock
{
public:
    qint64 now = 0;
    int sleeps = 0;
    qint64 nowMs() const override { return now; }
    // Never suspends and ignores the cancel token, so a run on this clock goes straight to its
    // next poll. A test that has to interrupt a sleep needs the system clock instead.
    QCoro::Task<void> sleep(qint64 ms, std::shared_ptr<MindStudioCancel>) override
    {
        ++sleeps;
        now += ms;
        co_return;
    }
};

// A complete job as the service sends it, with the id j1 that m_poll addresses. Values in extra
// win over the ones set here, because QJsonObject::insert replaces an existing key.
QJsonObject job(const QString &status, const QJsonObject &extra = {})
{
    QJsonObject object {{u"id"_s, u"j1"_s}, {u"user_id"_s, u"u"_s}, {u"notebook_id"_s, u"n1"_s},
        {u"artifact_type"_s, u"quiz"_s}, {u"plan"_s, u"p"_s}, {u"opts"_s, QJsonObject {}}, {u"status"_s, status},
        {u"attempts"_s, 0}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject artifact(const QString &id, const QString &type = u"quiz"_s)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"type"_s, type}, {u"title"_s, u"T "_s + id},
        {u"body_text"_s, u"body"_s}, {u"created_at"_s, u"t"_s}};
}

// What a run left in the pane's state.
struct Recorder
{
    bool busy = false;
    std::optional<QString> label;
    std::optional<MindClient::ArtifactJob> job;
    std::optional<QString> error;
    QList<MindClient::Artifact> arrived;
    QStringList labels;
    QList<QString> jobStates;

    MindStudioRunSink sink()
    {
        // Filled by position: busy, label, job, error, arrived artifact. The order must match the
        // fields of MindStudioRunSink.
        return {[this](bool b) { busy = b; },
            [this](const std::optional<QString> &l) {
                label = l;
                if (l)
                    labels.append(*l);
            },
            [this](const std::optional<MindClient::ArtifactJob> &j) {
                job = j;
                // A cleared job is recorded as "-", so an empty jobStates means the run never
                // touched the job at all.
                jobStates.append(j ? j->status : u"-"_s);
            },
            [this](const std::optional<QString> &e) { error = e; },
            [this](const MindClient::Artifact &a) {
                // The newest artifact goes to the front, and its arrival takes away an error still
                // on show.
                arrived.prepend(a);
                error.reset();
            }};
    }
};

MindStudioRunRequest quiz()
{
    return {u"n1"_s, u"quiz"_s, {}};
}

} // namespace

class TestMindStudioJobs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;
    const QString m_start = u"/v1/mind/notebooks/n1/artifacts"_s;
    const QString m_poll = u"/v1/mind/notebooks/n1/artifacts/jobs/j1"_s;

    // The start request (with ?async=1) and the direct one share a path.
    void routeStart(const FakeResponse &async, const FakeResponse &direct)
    {
        // Both replies are captured by value, since the handler is called long after this function
        // has returned. Tests that expect no direct generation pass a 500 as the second reply, so
        // a stray one cannot pass for a success.
        m_rig->fake.setHandler("POST", m_start, [async, direct](const RecordedRequest &request) {
            return request.query.queryItemValue(u"async"_s) == u"1"_s ? async : direct;
        });
    }

    // Counts the start-path requests without the async parameter, that is, the direct generations.
    int directCount() const
    {
        int n = 0;
        for (const RecordedRequest &request : m_rig->fake.requests("POST", m_start))
            n += request.query.hasQueryItem(u"async"_s) ? 0 : 1;
        return n;
    }

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // The list is shared by the whole process. An entry left by an earlier test would make the
        // same quiz on n1 be refused here.
        MindStudioPendingJobs::shared().clear();
        m_rig = std::make_unique<MindWindowRig>();
        // If this fails, Qt Test skips the test function, so the tests can rely on a running
        // service.
        QVERIFY(m_rig->start());
        // The artifact that finished jobs point to with artifact_id; a run fetches it once the job
        // is done.
        m_rig->fake.addRoute("GET", u"/v1/mind/artifacts/a1"_s, FakeResponse::json(200, artifact(u"a1"_s)));
    }

    void cleanup()
    {
        m_rig.reset();
        MindStudioPendingJobs::shared().clear();
    }

    // Even a start answer that already says "done" is polled once, and without any sleep.
    void doneOnFirstPollNeedsNoSleep()
    {
        // The start reply says "done" but names no artifact. Only the poll brings the artifact_id,
        // so a run that trusted the first answer would have nothing to fetch.
        routeStart(FakeResponse::json(200, job(u"done"_s)), FakeResponse::json(500, QJsonObject {}));
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"done"_s, {{u"artifact_id"_s, u"a1"_s}})));
        StepClock clock;
        Recorder pane;
        runTask(MindStudioRun::generate(quiz(), pane.sink(), nullptr, &clock));
        QCOMPARE(clock.sleeps, 0);
        QCOMPARE(m_rig->fake.count("GET", m_poll), 1);
        QCOMPARE(pane.arrived.size(), 1);
        QCOMPARE(pane.arrived.first().id, u"a1"_s);
        QVERIFY(!pane.job);
        QVERIFY(!pane.error);
        QVERIFY(!pane.busy);
        const RecordedRequest start = m_rig->fake.requests("POST", m_start).first();
        // Options that are not set are left out of the body altogether, not sent as null or empty.
        QCOMPARE(start.jsonBody(), (QJsonObject {{u"type"_s, u"quiz"_s}}));
    }

    // A job still queued after 120 s is not reported as an error: it is left pending on the
    // service, no cancel request goes out, and the same generation is refused until it ends.
    void deadlineLeavesTheJobPending()
    {
        routeStart(FakeResponse::json(200, job(u"queued"_s)), FakeResponse::json(500, QJsonObject {}));
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"queued"_s)));
        StepClock clock;
        Recorder pane;
        MindStudioRunRequest request = quiz();
        request.opts.style = u"brief"_s;
        runTask(MindStudioRun::generate(request, pane.sink(), nullptr, &clock));
        // 60 polls in 120 s come to one every 2000 ms. The first needs no sleep, and the run ends
        // when the clock reaches the deadline, without a 61st poll.
        QCOMPARE(m_rig->fake.count("GET", m_poll), 60);
        QCOMPARE(clock.now, MindStudioRun::kDeadlineMs);
        QVERIFY(!pane.error);
        QVERIFY(!pane.job);
        QVERIFY(!pane.busy);
        QCOMPARE(m_rig->fake.count("POST", m_poll + u"/cancel"_s), 0);
        auto &pending = MindStudioPendingJobs::shared();
        QCOMPARE(pending.entries(u"n1"_s).size(), 1);
        MindStudioGenerateOpts brief;
        brief.style = u"brief"_s;
        // A pending job blocks only the same notebook, type and options together. The quiz without
        // a style and the brief quiz on n2 both stay possible.
        QVERIFY(pending.blocks(u"n1"_s, u"quiz"_s, brief));
        QVERIFY(!pending.blocks(u"n1"_s, u"quiz"_s, {}));
        QVERIFY(!pending.blocks(u"n2"_s, u"quiz"_s, brief));
    }

    void terminalOutcomes_data()
    {
        QTest::addColumn<QJsonObject>("final");
        QTest::addColumn<QString>("error"); // the key of the sentence shown
        QTest::addColumn<bool>("arrives");
        // The service's own words ("no sources") go to the log, never to the window.
        const QString failed = u"mind.studio.jobFailed"_s;
        // A failure with or without the service's text shows the same sentence.
        QTest::newRow("failed, no text") << job(u"failed"_s) << failed << false;
        QTest::newRow("failed, text") << job(u"failed"_s, {{u"last_error"_s, u"no sources"_s}}) << failed << false;
        QTest::newRow("done, no id") << job(u"done"_s) << failed << false;
        // An empty artifact_id counts as a missing one: "done" without anything to fetch is a
        // failure for the user.
        QTest::newRow("done, empty id") << job(u"done"_s, {{u"artifact_id"_s, u""_s}}) << failed << false;
        // A job cancelled from another place ends quietly, with neither an error nor an artifact.
        QTest::newRow("cancelled elsewhere") << job(u"cancelled"_s) << QString() << false;
        QTest::newRow("done") << job(u"done"_s, {{u"artifact_id"_s, u"a1"_s}}) << QString() << true;
    }

    // The job runs one poll, then ends as the table says.
    void terminalOutcomes()
    {
        QFETCH(QJsonObject, final);
        QFETCH(QString, error);
        QFETCH(bool, arrives);
        routeStart(FakeResponse::json(200, job(u"queued"_s)), FakeResponse::json(500, QJsonObject {}));
        // Two replies on one path are served in turn: the first poll sees "running", the second
        // sees the row's final state. That makes exactly one sleep, the one between them.
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"running"_s)));
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, final));
        StepClock clock;
        Recorder pane;
        runTask(MindStudioRun::generate(quiz(), pane.sink(), nullptr, &clock));
        QCOMPARE(clock.sleeps, 1);
        // The sentence is looked up here and not in the table, because Qt Test calls the data
        // function before init() has set the language.
        QCOMPARE(pane.error.value_or(QString()), error.isEmpty() ? QString() : AppLanguageStore::shared().t(error));
        QCOMPARE(pane.arrived.size(), arrives ? 1 : 0);
        QVERIFY(!pane.job);
        QVERIFY(!pane.busy);
        QVERIFY(!pane.label);
        // The pane must have been shown the running job in between; the checks above only see that
        // it was cleared at the end.
        QVERIFY(pane.jobStates.contains(u"running"_s));
    }

    void serviceBusyFallsBack_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<int>("directStatus");
        QTest::addColumn<QString>("error");
        QTest::newRow("503 at start") << true << 200 << QString();
        QTest::newRow("503 at a poll") << false << 200 << QString();
        // The fallback is tried once. When it meets a 503 too, the run gives up with the busy
        // sentence and does not go round again.
        QTest::newRow("503 twice") << true << 503 << u"mind.error.busy"_s;
    }

    // A 503 anywhere in the run switches to one direct generation, shown by the label.
    void serviceBusyFallsBack()
    {
        QFETCH(bool, atStart);
        QFETCH(int, directStatus);
        QFETCH(QString, error);
        const FakeResponse busy = FakeResponse::json(503, QJsonObject {{u"error"_s, u"busy"_s}});
        const FakeResponse direct = directStatus == 200 ? FakeResponse::json(200, artifact(u"d1"_s)) : busy;
        m_rig->fake.addRoute("GET", m_poll, busy);
        Recorder pane;
        bool busyDuringDirect = false;
        // The pane and the flag are captured by reference, so that the handler sees the pane as it
        // is when the request comes in. Both outlive the run, as runTask() returns only when it
        // has ended.
        m_rig->fake.setHandler("POST", m_start, [&, direct, busy](const RecordedRequest &request) {
            if (request.query.hasQueryItem(u"async"_s))
                return atStart ? busy : FakeResponse::json(200, job(u"queued"_s));
            // Has to be sampled while the direct request is being answered: busy and label are
            // both cleared by the time the run returns.
            busyDuringDirect = pane.busy && pane.label.has_value();
            return direct;
        });
        StepClock clock;
        runTask(MindStudioRun::generate(quiz(), pane.sink(), nullptr, &clock));
        QCOMPARE(directCount(), 1);
        QVERIFY(busyDuringDirect);
        // Exactly one label in the whole run, so the normal path sets none and only the fallback
        // does.
        QCOMPARE(pane.labels, QStringList {MindStudioKinds::generatingText(u"quiz"_s)});
        QVERIFY(pane.labels.first().contains(MindStudioKinds::label(u"quiz"_s)));
        QCOMPARE(pane.error.value_or(QString()), error.isEmpty() ? QString() : AppLanguageStore::shared().t(error));
        QCOMPARE(pane.arrived.size(), error.isEmpty() ? 1 : 0);
        QVERIFY(!pane.busy);
        QVERIFY(!pane.label);
    }

    // A run told to stop while its start request is out writes nothing more and sends no cancel.
    void cancelWhileStarting()
    {
        routeStart(FakeResponse::json(200, job(u"queued"_s)), FakeResponse::json(500, QJsonObject {}));
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"queued"_s)));
        m_rig->fake.holdResponses();
        auto cancel = std::make_shared<MindStudioCancel>();
        Recorder pane;
        StepClock clock;
        bool ended = false;
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
        // frame. It therefore has to be a named local that stays alive until ended is true; a
        // temporary would leave the running coroutine with dangling captures.
        auto run = [&]() -> QCoro::Task<void> {
            co_await MindStudioRun::generate(quiz(), pane.sink(), cancel, &clock);
            ended = true;
        };
        detach(run(), u"test"_s);
        // One held reply means the start request has gone out and the run is waiting for it.
        // Cancelling any earlier would test a run that had not started.
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        QVERIFY(pane.busy);
        cancel->cancel();
        // The reply does arrive, and it names a queued job, but a run already cancelled must drop
        // it: no poll follows and nothing is noted as pending.
        m_rig->fake.releaseHeld();
        QTRY_VERIFY(ended);
        QCOMPARE(m_rig->fake.count("GET", m_poll), 0);
        QCOMPARE(m_rig->fake.count("POST", m_poll + u"/cancel"_s), 0);
        QVERIFY(!pane.job);
        QVERIFY(!pane.busy);
        QVERIFY(!pane.error);
        QVERIFY(MindStudioPendingJobs::shared().entries(u"n1"_s).isEmpty());
    }

    // Cancelling wakes a run asleep between polls at once; a run whose pane went away leaves its
    // job pending for the notebook's next pane.
    void cancelWhileRunning_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("user") << int(MindStudioStopReason::User);
        QTest::newRow("pane gone") << int(MindStudioStopReason::PaneGone);
    }

    void cancelWhileRunning()
    {
        QFETCH(int, reason);
        routeStart(FakeResponse::json(200, job(u"queued"_s)), FakeResponse::json(500, QJsonObject {}));
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"running"_s)));
        auto cancel = std::make_shared<MindStudioCancel>();
        Recorder pane;
        bool ended = false;
        auto run = [&]() -> QCoro::Task<void> {
            // The real clock is needed here, since only a sleep that truly suspends can be cut
            // short.
            co_await MindStudioRun::generate(quiz(), pane.sink(), cancel, &MindStudioClock::system());
            ended = true;
        };
        detach(run(), u"test"_s);
        // Once "running" has reached the pane, the first poll is done and the run is on its way to
        // the next.
        QTRY_VERIFY(pane.job && pane.job->status == u"running"_s);
        cancel->cancel(MindStudioStopReason(reason));
        QTRY_VERIFY(ended);
        // Still one poll after the end: the wake-up leads out of the loop and not into another
        // request.
        QCOMPARE(m_rig->fake.count("GET", m_poll), 1);
        QVERIFY(!pane.job);
        QVERIFY(!pane.error);
        const bool kept = MindStudioPendingJobs::shared().blocks(u"n1"_s, u"quiz"_s, {});
        // Stopped by the user, the same quiz may be started again at once. With the pane gone the
        // job is remembered and goes on blocking its twin.
        QCOMPARE(kept, MindStudioStopReason(reason) == MindStudioStopReason::PaneGone);
    }

    // Signed out, a generation does nothing at all.
    void signedOutDoesNothing()
    {
        m_rig->host.token.reset();
        Recorder pane;
        runTask(MindStudioRun::generate(quiz(), pane.sink(), nullptr, nullptr));
        QVERIFY(m_rig->fake.requests().isEmpty());
        // Stricter than checking for a missing job, since even clearing the job would have left a
        // "-" here.
        QVERIFY(pane.jobStates.isEmpty());
        QVERIFY(!pane.busy);
    }

    void requestBody()
    {
        MindStudioGenerateOpts opts;
        // Only an empty string is dropped from the body. The single space in style is sent as it
        // is, so blank text is neither trimmed nor treated as unset.
        opts.focus = u""_s;
        opts.style = u" "_s;
        opts.length = u"short"_s;
        const QJsonObject body = QJsonDocument::fromJson(mindStudioGenerateBody(u"video_overview"_s, opts)).object();
        QCOMPARE(
            body, (QJsonObject {{u"type"_s, u"video_overview"_s}, {u"style"_s, u" "_s}, {u"length"_s, u"short"_s}}));
        // An empty focus and one that was never set give the same request, so they must compare as
        // equal.
        QVERIFY(opts.sendsSameAs({u" "_s, u"short"_s, std::nullopt, std::nullopt, std::nullopt}));
    }

    void labelsAndIcons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("icon");
        QTest::newRow("mind map") << u"mind_map"_s << u"mind.studioMindMap"_s << u"network-workgroup"_s;
        QTest::newRow("briefing audio") << u"briefing_audio"_s << u"mind.studioBriefingAudio"_s
                                        << u"audio-headphones"_s;
        QTest::newRow("audio") << u"audio_overview"_s << u"mind.studioAudio"_s << u"audio-headphones"_s;
        QTest::newRow("note") << u"note"_s << u"mind.studio.note"_s << u"accessories-text-editor"_s;
        // An unknown type shows its raw name as the label and gets the fallback icon, so a kind
        // the service adds later still appears.
        QTest::newRow("unknown") << u"podcast"_s << QString() << u"starred"_s;
        QTest::newRow("case matters") << u"Chart"_s << QString() << u"starred"_s;
    }

    void labelsAndIcons()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, icon);
        const QString expected = key.isEmpty() ? type : AppLanguageStore::shared().t(key);
        QCOMPARE(MindStudioKinds::label(type), expected);
        // Catches a key without a sentence, in case the lookup hands the key itself back. For
        // unknown types the key is empty and this holds trivially.
        QVERIFY(MindStudioKinds::label(type) != key);
        QCOMPARE(MindStudioKinds::icon(type), icon);
    }

    void jobBadge()
    {
        MindClient::ArtifactJob job;
        job.artifact_type = u"quiz"_s;
        job.status = u"running"_s;
        const AppLanguageStore &store = AppLanguageStore::shared();
        QCOMPARE(MindStudioKinds::jobBadgeText(job),
            AppLanguageStore::fillPlaceholders(
                store.t(u"mind.studio.jobBadge"), {store.t(u"mind.studioQuiz"), store.t(u"mind.studio.jobRunning")}));
        // A status without a sentence of its own appears in the badge word for word, here at its
        // end.
        job.status = u"retrying"_s;
        QVERIFY(MindStudioKinds::jobBadgeText(job).endsWith(u"retrying"_s));
        // Labels are looked up at each call, so they follow a change of language. English is set
        // again afterwards, as the language store is shared by the process.
        AppLanguageStore::shared().setLanguage(AppLanguage::De, false);
        QCOMPARE(MindStudioKinds::label(u"quiz"_s), AppLanguageStore::shared().t(u"mind.studioQuiz"));
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }

    void progressRule_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("pct");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("shown");
        // A percentage sent by the service is used, but held within 0 to 100.
        QTest::newRow("over 100") << u"running"_s << 140 << 0 << 100;
        QTest::newRow("below 0") << u"running"_s << -5 << 0 << 0;
        // From here on -1000 stands for "no percentage sent", and the value shown is worked out
        // from status and attempts.
        QTest::newRow("queued") << u"queued"_s << -1000 << 0 << 12;
        QTest::newRow("running 0") << u"running"_s << -1000 << 0 << 35;
        QTest::newRow("running 1") << u"running"_s << -1000 << 1 << 50;
        QTest::newRow("running 3") << u"running"_s << -1000 << 3 << 80;
        // The running rows fit 35 plus 15 for each attempt: 0 gives 35, 1 gives 50, 3 gives 80. 4
        // would give 95 and is held at 88, so a running job never looks finished.
        QTest::newRow("running 4") << u"running"_s << -1000 << 4 << 88;
        // 15 times this number does not fit in an int, so the limit must take hold before the
        // product can overflow.
        QTest::newRow("running huge") << u"running"_s << -1000 << std::numeric_limits<int>::max() << 88;
        QTest::newRow("done") << u"done"_s << -1000 << 0 << 100;
        QTest::newRow("failed") << u"failed"_s << -1000 << 0 << 0;
        // The status is matched with its exact case; any other spelling counts as unknown and
        // shows 0.
        QTest::newRow("other case") << u"Running"_s << -1000 << 2 << 0;
    }

    void progressRule()
    {
        QFETCH(QString, status);
        QFETCH(int, pct);
        QFETCH(int, attempts);
        QFETCH(int, shown);
        MindClient::ArtifactJob job;
        job.status = status;
        job.attempts = attempts;
        // Leaves progress_pct without a value, which is not the same as 0: the row with -5 shows
        // that a given number wins over the estimate.
        if (pct != -1000)
            job.progress_pct = pct;
        QCOMPARE(mindStudioJobProgress(job), shown);
    }

    void hubLinks_data()
    {
        QTest::addColumn<QString>("hub");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("agents");
        QTest::addColumn<QString>("board");
        const QString derived = u"https://hub.example.com"_s;
        // A hub of blanks counts as none, so the address is derived from the API's: api. becomes
        // hub. and the /v1 at the end goes. The next two rows do the same with a slash behind it
        // and with a capital V.
        QTest::newRow("blank hub") << u"  "_s << u"https://api.example.com/v1"_s << derived + u"/help/mind/mcp"_s
                                   << derived + u"/settings/mind/agents"_s << derived + u"/mind?id=n%201&board=1"_s;
        QTest::newRow("api slash") << QString() << u"https://api.example.com/v1/"_s << derived + u"/help/mind/mcp"_s
                                   << derived + u"/settings/mind/agents"_s << derived + u"/mind?id=n%201&board=1"_s;
        QTest::newRow("capital V") << QString() << u"https://api.example.com/V1"_s << derived + u"/help/mind/mcp"_s
                                   << derived + u"/settings/mind/agents"_s << derived + u"/mind?id=n%201&board=1"_s;
        // A configured hub is trimmed and keeps its own path, even one ending in /help, so "help"
        // appears twice in the first link. The API address is not looked at; "x" would yield
        // nothing usable.
        QTest::newRow("hub with help") << u" https://h.example.com/help "_s << u"x"_s
                                       << u"https://h.example.com/help/mind/mcp"_s
                                       << u"https://h.example.com/help/settings/mind/agents"_s
                                       << u"https://h.example.com/help/mind?id=n%201&board=1"_s;
        // The rewriting is for derived addresses only: a configured hub keeps api. and /v1 as they
        // are.
        QTest::newRow("hub kept") << u"https://api.example.com/v1/mind"_s << u"x"_s
                                  << u"https://api.example.com/v1/mind/help/mind/mcp"_s
                                  << u"https://api.example.com/v1/mind/settings/mind/agents"_s
                                  << u"https://api.example.com/v1/mind?id=n%201&board=1"_s;
    }

    void hubLinks()
    {
        QFETCH(QString, hub);
        QFETCH(QString, api);
        QFETCH(QString, help);
        QFETCH(QString, agents);
        QFETCH(QString, board);
        // A null string in the table stands for no setting at all, a blank one for a setting
        // without content. QString keeps the two apart, and both have to end in the derived
        // address.
        const std::optional<QString> configured = hub.isNull() ? std::nullopt : std::optional(hub);
        QCOMPARE(MindHubLinks::mcpHelp(configured, api)->toString(QUrl::FullyEncoded), help);
        QCOMPARE(MindHubLinks::agentsSettings(configured, api)->toString(QUrl::FullyEncoded), agents);
        QCOMPARE(
            MindHubLinks::notebookPage(configured, api, u"n 1"_s, u"board"_s)->toString(QUrl::FullyEncoded), board);
        // With neither a hub nor an API address there is nothing to build on, so the result is no
        // link and not a broken one.
        QVERIFY(!MindHubLinks::mcpHelp(std::nullopt, u""_s));
        // Without encoding, the & would end the id after "a" and start a new parameter. Reading
        // the id back in full shows that the reserved characters were escaped.
        const auto reserved
            = MindHubLinks::notebookPage(std::nullopt, u"https://api.example.com/v1"_s, u"a&b=c+d"_s, u"tutor"_s);
        QVERIFY(reserved);
        QCOMPARE(QUrlQuery(*reserved).queryItemValue(u"id"_s, QUrl::FullyDecoded), u"a&b=c+d"_s);
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("music");
        QTest::addColumn<QString>("name");
        // The name takes the first 8 characters of the id, abcdef12 out of abcdef123456. A shorter
        // id such as abc is used whole.
        QTest::newRow("pptx") << u"abcdef123456"_s << u"pptx"_s << false << u"murmela-slides-abcdef12.pptx"_s;
        // Only mp4 has a variant with music, so the flag leaves the names of the other formats
        // alone.
        QTest::newRow("pdf with music") << u"abcdef123456"_s << u"pdf"_s << true << u"murmela-slides-abcdef12.pdf"_s;
        QTest::newRow("mp4") << u"abcdef123456"_s << u"mp4"_s << false << u"murmela-video-abcdef12.mp4"_s;
        QTest::newRow("mp4 music") << u"abc"_s << u"mp4"_s << true << u"murmela-video-music-abc.mp4"_s;
        // Dots and slashes each become an underscore: the six characters of ../../ give six,
        // followed by the x. The id therefore cannot lead out of the export folder.
        QTest::newRow("id with a path") << u"../../x"_s << u"pdf"_s << false << u"murmela-slides-______x.pdf"_s;
    }

    void exportNames()
    {
        QFETCH(QString, id);
        QFETCH(QString, format);
        QFETCH(bool, music);
        QFETCH(QString, name);
        QCOMPARE(MindSlideExport::fileName(id, format, music), name);
    }

    // Exports go to a folder only the user can enter, under the cache home, not the shared /tmp.
    void exportFolderIsPrivate()
    {
        const QString cache = m_rig->home.filePath(u"cache"_s);
        // Must be set before folder() is called, so that the path is built under the test's home
        // and not in the real cache.
        qputenv("XDG_CACHE_HOME", cache.toUtf8());
        const QString folder = MindSlideExport::folder();
        QCOMPARE(folder, cache + u"/Murmela/exports"_s);
        // Read straight after folder(), which has to create the directory itself with the right
        // permissions.
        const QFileDevice::Permissions permissions = QFileInfo(folder).permissions();
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        // Qt can also report bits for the current user, so owner bits and group or other bits are
        // checked apart instead of comparing the whole value.
        QCOMPARE(permissions & owner, owner);
        QCOMPARE(int(permissions & 0x0077), 0);
        // The music flag goes out with mp4 only.
        m_rig->fake.addRoute("GET", u"/v1/mind/artifacts/a1/export/*"_s, FakeResponse::raw(200, "%PDF"));
        const QByteArray bytes
            = runTask(MindClient::exportArtifact(m_rig->host.base, u"tok"_s, u"a1"_s, u"pdf"_s, true));
        QCOMPARE(bytes, QByteArray("%PDF"));
        QCOMPARE(m_rig->fake.requests().last().target, QByteArray("/v1/mind/artifacts/a1/export/pdf"));
        runTask(MindClient::exportArtifact(m_rig->host.base, u"tok"_s, u"a1"_s, u"mp4"_s, true));
        QCOMPARE(m_rig->fake.requests().last().target, QByteArray("/v1/mind/artifacts/a1/export/mp4?music=1"));
    }

    // Typing while a save is out sends nothing in parallel and reports nothing: the edit waits
    // and goes out once the reply is in, so the last text wins.
    void savesOneAtATimeLastTextWins()
    {
        const QString path = u"/v1/mind/artifacts/note1"_s;
        m_rig->fake.setHandler("PATCH", path, [](const RecordedRequest &request) {
            QJsonObject reply = artifact(u"note1"_s, u"note"_s);
            // Sends back the text it was given, so each saved() signal tells which of the edits
            // the service has taken.
            reply.insert(u"body_text"_s, request.jsonBody().value(u"body_text"_s));
            return FakeResponse::json(200, reply);
        });
        MindStudioNoteSaver saver(u"note1"_s, u"Untitled"_s);
        // The pause after typing is cut to 1 ms, so each edit quickly reaches the point where it
        // would be sent.
        saver.debounce().setInterval(1);
        QStringList failures;
        QStringList saved;
        connect(&saver, &MindStudioNoteSaver::failed, this, [&](const QString &m) { failures.append(m); });
        connect(&saver, &MindStudioNoteSaver::saved, this,
            [&](const MindClient::Artifact &a) { saved.append(a.body_text.value_or(QString())); });
        m_rig->fake.holdResponses();
        // The title is blank, so the request carries the "Untitled" given to the constructor.
        saver.edit(u"  "_s, u"one"_s);
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        saver.edit(u"Title"_s, u"two"_s);
        // Waits until the pause has run out. Otherwise the missing second request could merely
        // mean that the timer had not fired yet.
        QTRY_VERIFY(!saver.debounce().isActive());
        saver.edit(u"Title"_s, u"three"_s);
        QTRY_VERIFY(!saver.debounce().isActive());
        QCOMPARE(m_rig->fake.count("PATCH", path), 1);
        m_rig->fake.releaseHeld();
        // Two saves for three edits: "one" was already out, and "three" replaced "two" while both
        // were waiting, so "two" is never sent.
        QTRY_COMPARE(saved.size(), 2);
        // The last saved() signal can arrive while the save is still winding up, so this waits as
        // well.
        QTRY_VERIFY(!saver.inFlight());
        const auto sent = m_rig->fake.requests("PATCH", path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].jsonBody(), (QJsonObject {{u"title"_s, u"Untitled"_s}, {u"body_text"_s, u"one"_s}}));
        QCOMPARE(sent[1].jsonBody(), (QJsonObject {{u"title"_s, u"Title"_s}, {u"body_text"_s, u"three"_s}}));
        QCOMPARE(saved.last(), u"three"_s);
        QVERIFY(failures.isEmpty());
        QVERIFY(!saver.hasUnsaved());
    }

    // A failed save keeps the text as unsaved and says so; the next save sends it again.
    void failedSaveKeepsTheText()
    {
        const QString path = u"/v1/mind/artifacts/note1"_s;
        // The first save gets the 500 and the second gets the 200 added below it.
        m_rig->fake.addRoute("PATCH", path, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        m_rig->fake.addRoute("PATCH", path, FakeResponse::json(200, artifact(u"note1"_s, u"note"_s)));
        MindStudioNoteSaver saver(u"note1"_s, u"Untitled"_s);
        QStringList failures;
        connect(&saver, &MindStudioNoteSaver::failed, this, [&](const QString &m) { failures.append(m); });
        saver.edit(u"T"_s, u"keep me"_s);
        // saveNow() skips the typing pause and gives false on failure. What the user reads is the
        // translated sentence, not the service's "down".
        QVERIFY(!runTask(saver.saveNow()));
        QCOMPARE(failures, QStringList {AppLanguageStore::shared().t(u"mind.error.service")});
        QVERIFY(saver.hasUnsaved());
        // No new edit comes in between: flush() sends again because the failed text still counts
        // as unsaved.
        runTask(saver.flush());
        QVERIFY(!saver.hasUnsaved());
        QCOMPARE(m_rig->fake.requests("PATCH", path).last().jsonBody().value(u"body_text"_s).toString(), u"keep me"_s);
    }
};

// As in any .cpp that holds a Q_OBJECT class, the .moc include has to follow the class for the
// meta-object to be defined.
MURMELA_TEST_GUILESS_MAIN(TestMindStudioJobs)
#include "tst_mindstudiojobs.moc"
