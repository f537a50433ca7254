/*
 * Tests the studio pane and its parts (job runs, tiles, previews, gallery, note sheet, board,
 * tutor) against a fake HTTP service. pane() builds a view whose bindings write to m_host and
 * whose desktop calls land in m_desktop, so a test checks those two and the recorded requests. The
 * artifact listing is served from m_items at the time of the request. Tests about timing hold
 * answers back, act while a request is out, and release them. Runs can outlive their pane and the
 * list of pending jobs is shared by the process, so init() and cleanup() both clear that list, and
 * cleanup() waits for the runs first.
 */
#include <QLabel>
#include <QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/stores/MindUnsavedNotes.h"
#include "mind/studio/MindStudioLinks.h"
#include "mind/studio/MindStudioPreview.h"
#include "mind/studio/MindStudioRun.h"
#include "mind/ui/artifacts/MindChartView.h"
#include "mind/ui/artifacts/MindDataTableView.h"
#include "mind/ui/studio/MindStudioDesktop.h"
#include "mind/ui/studio/MindStudioGallery.h"
#include "mind/ui/studio/MindStudioNoteSheet.h"
#include "mind/ui/studio/MindStudioTileGrid.h"
#include "mind/ui/studio/MindStudioView.h"
#include "mind/ui/studio/MindThinkingBoardView.h"
#include "mind/ui/studio/MindTutorView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The id is fixed to j1 so that it fits the address in m_poll. The extra fields go in last, so
// they can add a key such as artifact_id or replace one of the base fields.
QJsonObject job(const QString &status, const QJsonObject &extra = {})
{
    QJsonObject object {{u"id"_s, u"j1"_s}, {u"user_id"_s, u"u"_s}, {u"notebook_id"_s, u"n1"_s},
        {u"artifact_type"_s, u"quiz"_s}, {u"plan"_s, u"p"_s}, {u"opts"_s, QJsonObject {}}, {u"status"_s, status},
        {u"attempts"_s, 0}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// An empty body leaves body_json out of the record, which is not the same as a body holding an
// empty list: the routing table tests both, {"nodes": []} and no body at all.
QJsonObject artifactJson(
    const QString &id, const QString &type, const QJsonObject &body = {}, const QString &text = u"body"_s)
{
    QJsonObject object {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"type"_s, type}, {u"title"_s, u"T "_s + id},
        {u"body_text"_s, text}, {u"created_at"_s, u"t"_s}};
    if (!body.isEmpty())
        object.insert(u"body_json"_s, body);
    return object;
}

// Goes through the client's own decoder, so the tests work on records as they come from the
// service and not on structs filled in by hand.
MindClient::Artifact artifact(const QJsonObject &json)
{
    return MindClient::decodeRecord<MindClient::Artifact>(QJsonDocument(json).toJson());
}

// The host's busy flag and error text.
struct HostState
{
    bool busy = false;
    std::optional<QString> error;
    // Counts the writes and not just the last value, so a write of the same text, or one that
    // clears an error that is already gone, is noticed as well.
    int errorWrites = 0;

    // The lambdas hold a pointer to this object, so it has to stay where it is for as long as a
    // view uses the bindings. Assigning new values to it, as init() does, is fine.
    MindStudioBindings bindings()
    {
        return {[this] { return busy; }, [this](bool b) { busy = b; }, [this] { return error; },
            [this](const std::optional<QString> &e) {
                error = e;
                ++errorWrites;
            }};
    }
};

// Records what would be opened, shown or copied and does not touch the real desktop. The callbacks
// point to this very object, so it must not be replaced by assigning a fresh one: they would then
// write into the temporary. For that reason init() clears the three lists one by one.
struct FakeDesktop
{
    QList<QUrl> opened;
    QStringList revealed;
    QStringList copied;
    MindStudioDesktop desktop {[this](const QUrl &u) { opened.append(u); },
        [this](const QString &p) { revealed.append(p); }, [this](const QString &t) { copied.append(t); }};
};

// Turns the options into text for comparison: style "pitch" with length "short" gives
// "style=pitch,length=short". Language, focus and audience are folded into "other", enough to make
// a row fail when one of them is set unexpectedly.
QString optsText(const MindStudioGenerateOpts &o)
{
    QStringList parts;
    if (o.style)
        parts << u"style="_s + *o.style;
    if (o.length)
        parts << u"length="_s + *o.length;
    if (o.language || o.focus || o.audience)
        parts << u"other"_s;
    return parts.join(u',');
}

} // namespace

// One object serves all the tests in here; init() puts the members back to their starting state
// before each of them.
class TestMindStudio : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;
    // Shared by the panes of one test, the way panes of different notebooks share the host's flag
    // and error text.
    HostState m_host;
    FakeDesktop m_desktop;
    // Read by the listing handler at each request, so a change made here shows at the next
    // reload() without a new route.
    QJsonArray m_items;
    // GET on this address lists the artifacts, POST starts a job.
    const QString m_start = u"/v1/mind/notebooks/n1/artifacts"_s;
    const QString m_poll = u"/v1/mind/notebooks/n1/artifacts/jobs/j1"_s;

    // A pane in its usual state: one ready source and not offline, the case in which the tiles are
    // enabled. It is not shown, so tests on such a pane ask isVisibleTo() where they look at
    // visibility. The view gets a pointer to the desktop in m_desktop, which outlives it.
    std::unique_ptr<MindStudioView> pane(const QString &notebook = u"n1"_s)
    {
        auto view = std::make_unique<MindStudioView>(notebook, m_host.bindings());
        view->setDesktop(&m_desktop.desktop);
        view->setHostState(1, false);
        return view;
    }

    // The studio lists the note n9, whose saves fail while `down` holds.
    void serveNoteN9(const bool &down)
    {
        // The flag is captured by reference: when a test flips its own variable, the next save is
        // answered differently without installing a new handler. The variable must therefore live
        // as long as saves can arrive.
        m_rig->fake.setHandler("PATCH", u"/v1/mind/artifacts/n9"_s, [&down](const RecordedRequest &) {
            return down ? FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}})
                        : FakeResponse::json(200, artifactJson(u"n9"_s, u"note"_s));
        });
        // The text "draft" is what the sheet would show if no kept edits were brought back.
        m_items = {artifactJson(u"n9"_s, u"note"_s, {}, u"draft"_s)};
    }

private Q_SLOTS:
    // Runs before each test and each data row. The pending jobs come early in the list of things
    // to clear, because a job left over for n1 would disable a tile in the next test's pane.
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        MindStudioPendingJobs::shared().clear();
        m_host = {};
        m_desktop.opened.clear();
        m_desktop.revealed.clear();
        m_desktop.copied.clear();
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
        m_items = {};
        // A handler and not a queued answer, since panes may fetch the list any number of times.
        m_rig->fake.setHandler("GET", m_start, [this](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, m_items}});
        });
    }

    // The order matters. A run may still be waiting for an answer after its pane is gone, so the
    // runs are awaited while the fake service is there to answer them. The jobs are cleared last,
    // because a run that ends during the wait may still change them.
    void cleanup()
    {
        QTRY_COMPARE(MindStudioRun::inFlight(), 0);
        m_rig.reset();
        MindStudioPendingJobs::shared().clear();
    }

    // A run whose pane is destroyed while a poll is out neither crashes nor writes anything, not
    // even into the next notebook's pane that shares the host's error text; its job stays known.
    void paneDestroyedMidRun()
    {
        // The start answers at once with a queued job, after which the run goes on to poll. Each
        // of the two answers is caught in turn below.
        m_rig->fake.setHandler(
            "POST", m_start, [](const RecordedRequest &) { return FakeResponse::json(200, job(u"queued"_s)); });
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"running"_s)));
        auto first = pane();
        m_rig->fake.holdResponses();
        first->generate(u"quiz"_s, {});
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        // Lets the start's answer through and holds again before the event loop runs, so the
        // answer to the poll that follows cannot slip past.
        m_rig->fake.releaseHeld();
        m_rig->fake.holdResponses();
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        // The start's answer has arrived and the pane follows the job. It is destroyed next, at
        // the moment its poll is out.
        QVERIFY(first->activeJob());
        first.reset();
        auto second = pane(u"n2"_s);
        // Taken after the second pane is built, so that anything the new pane itself writes is not
        // counted against the old run.
        const int writes = m_host.errorWrites;
        m_rig->fake.releaseHeld();
        QTRY_COMPARE(MindStudioRun::inFlight(), 0);
        QCOMPARE(m_host.errorWrites, writes);
        QVERIFY(!m_host.error);
        QVERIFY(!m_host.busy);
        // The job goes on at the service, so it stays listed under its own notebook. It must not
        // turn up under n2, whose pane is the one now on screen.
        QCOMPARE(MindStudioPendingJobs::shared().entries(u"n1"_s).size(), 1);
        QVERIFY(MindStudioPendingJobs::shared().entries(u"n2"_s).isEmpty());
        // The pane is not on screen, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the part would show if the pane did.
        QVERIFY(!second->findChild<QWidget *>(u"mind-studio-pending-jobs"_s)->isVisibleTo(second.get()));
    }

    // The same failure with the pane still there reaches the host, in the application's words:
    // the service's own ("A broke", "no route") stay in the log.
    void failureReachesTheLivePane_data()
    {
        // The body of the answer is the same in the three rows, so the message can be chosen by
        // the status alone.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("the service broke") << 500 << u"mind.error.service"_s;
        QTest::newRow("no route") << 404 << u"mind.error.missing"_s;
        QTest::newRow("refused") << 422 << u"mind.error.refused"_s;
    }

    void failureReachesTheLivePane()
    {
        QFETCH(int, status);
        QFETCH(QString, key);
        m_rig->fake.setHandler("POST", m_start, [status](const RecordedRequest &) {
            return FakeResponse::json(status, QJsonObject {{u"error"_s, u"A broke"_s}});
        });
        auto view = pane();
        view->generate(u"quiz"_s, {});
        // Waits for the run to end and not for the message, so that the busy flag checked below
        // has its final value.
        QTRY_COMPARE(MindStudioRun::inFlight(), 0);
        QCOMPARE(m_host.error, std::optional(AppLanguageStore::shared().t(key)));
        QVERIFY(!m_host.busy);
    }

    // Cancel while the job runs sends the cancel request and clears the job and the message.
    void cancelWhileRunning()
    {
        m_rig->fake.setHandler(
            "POST", m_start, [](const RecordedRequest &) { return FakeResponse::json(200, job(u"queued"_s)); });
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"running"_s)));
        m_rig->fake.addRoute("POST", m_poll + u"/cancel"_s, FakeResponse::json(200, job(u"cancelled"_s)));
        auto view = pane();
        view->generate(u"quiz"_s, {});
        // Waits for the first poll's answer, so the cancel meets a running job and not one that
        // has just been queued.
        QTRY_VERIFY(view->activeJob() && view->activeJob()->status == u"running"_s);
        // One job at a time: while it runs, neither a direct call nor the tile can start another.
        QVERIFY(!view->canGenerate());
        QVERIFY(!view->tileGrid()->tile(u"quiz"_s)->isEnabled());
        auto *cancel = view->findChild<QPushButton *>(u"mind-studio-job-cancel"_s);
        QVERIFY(cancel->isVisibleTo(view.get()));
        cancel->click();
        QTRY_COMPARE(m_rig->fake.count("POST", m_poll + u"/cancel"_s), 1);
        QTRY_VERIFY(!view->activeJob());
        QTRY_COMPARE(MindStudioRun::inFlight(), 0);
        // A cancel asked for by the user is not reported as an error.
        QVERIFY(!m_host.error);
        QVERIFY(!m_host.busy);
        QVERIFY(view->canGenerate());
    }

    // Cancel while the start request is out sends no cancel request and clears busy.
    void cancelWhileStarting()
    {
        m_rig->fake.setHandler(
            "POST", m_start, [](const RecordedRequest &) { return FakeResponse::json(200, job(u"queued"_s)); });
        auto view = pane();
        m_rig->fake.holdResponses();
        view->generate(u"quiz"_s, {});
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        // The flag is up as soon as the start request is out, before there is a job to show.
        QVERIFY(m_host.busy);
        // The service has not answered yet, so there is no job id to cancel with. The cancel can
        // only let go of the run on this side.
        runTask(view->cancelStudioJob());
        QVERIFY(!m_host.busy);
        // The late answer now arrives with a queued job. It must not bring the job or the busy
        // flag back after the cancel.
        m_rig->fake.releaseHeld();
        QTRY_COMPARE(MindStudioRun::inFlight(), 0);
        QCOMPARE(m_rig->fake.count("POST", m_poll + u"/cancel"_s), 0);
        QVERIFY(!view->activeJob());
        QVERIFY(!m_host.busy);
    }

    // A job left running on the service blocks the same generation until a reload sees it end.
    void pendingJobBlocksDuplicate()
    {
        MindClient::ArtifactJob pending
            = MindClient::decodeRecord<MindClient::ArtifactJob>(QJsonDocument(job(u"running"_s)).toJson());
        // Entered before the pane is built, as if left by an earlier pane. The options are empty,
        // the same as in the generate() call below, which makes the two the same generation.
        MindStudioPendingJobs::shared().add({u"n1"_s, u"quiz"_s, {}, pending});
        auto view = pane();
        QVERIFY(!view->tileGrid()->tile(u"quiz"_s)->isEnabled());
        // Only the same generation is blocked; another kind can still be started.
        QVERIFY(view->tileGrid()->tile(u"mind_map"_s)->isEnabled());
        QVERIFY(view->findChild<QWidget *>(u"mind-studio-pending-job"_s));
        // Calls the method past the disabled tile, which shows that generate() itself refuses the
        // duplicate.
        view->generate(u"quiz"_s, {});
        QCOMPARE(m_rig->fake.count("POST", m_start), 0);
        // The reload asks for the job's state, learns that it is done and drops the entry, which
        // frees the tile.
        m_rig->fake.addRoute("GET", m_poll, FakeResponse::json(200, job(u"done"_s, {{u"artifact_id"_s, u"a1"_s}})));
        runTask(view->reload());
        QVERIFY(MindStudioPendingJobs::shared().entries(u"n1"_s).isEmpty());
        QVERIFY(view->tileGrid()->tile(u"quiz"_s)->isEnabled());
    }

    // Columns: the tile, the object name of the menu entry (empty when the tile itself is
    // pressed), the kind expected and the options as optsText() writes them. The tile's name and
    // the kind it starts may differ, as with "cards" and "flashcards".
    void tilesAndMenus_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("opts");
        QTest::newRow("quiz") << u"quiz"_s << QString() << u"quiz"_s << QString();
        QTest::newRow("cards") << u"cards"_s << QString() << u"flashcards"_s << QString();
        QTest::newRow("audio default") << u"audio"_s << u"mind.studio.audioDefault"_s << u"audio_overview"_s
                                       << QString();
        QTest::newRow("deep dive") << u"audio"_s << u"mind.studio.audioDeepDive"_s << u"audio_overview"_s
                                   << u"style=deep_dive"_s;
        QTest::newRow("report faq") << u"reports"_s << u"mind.studioFAQ"_s << u"faq"_s << QString();
        QTest::newRow("video short") << u"video"_s << u"mind.studio.videoLengthShort"_s << u"video_overview"_s
                                     << u"length=short"_s;
        // This entry sets two options at once; the executive one below sets a style and leaves the
        // length open.
        QTest::newRow("presentation pitch") << u"presentation"_s << u"mind.studio.videoDirectorPitch"_s
                                            << u"video_overview"_s << u"style=pitch,length=short"_s;
        QTest::newRow("executive") << u"video"_s << u"mind.studio.videoDirectorExecutive"_s << u"video_overview"_s
                                   << u"style=executive"_s;
        QTest::newRow("more timeline") << u"more"_s << u"mind.studio.tileTimeline"_s << u"timeline"_s << QString();
    }

    // Each tile and menu entry hands exactly one kind and its options to the pane.
    void tilesAndMenus()
    {
        QFETCH(QString, tile);
        QFETCH(QString, entry);
        QFETCH(QString, type);
        QFETCH(QString, opts);
        QStringList calls;
        // The grid alone, without a pane or a service; the callback notes what it is handed.
        MindStudioTileGridView grid(
            [&](const QString &t, const MindStudioGenerateOpts &o) { calls << t + u'|' + optsText(o); });
        // The buttons have to be enabled for this test, since click() and trigger() do nothing on
        // a disabled one.
        grid.setState(true, false);
        // The menu of further kinds is not one of the tiles, so it has its own accessor.
        QToolButton *button = tile == u"more"_s ? grid.moreMenu() : grid.tile(tile);
        QVERIFY(button);
        if (entry.isEmpty()) {
            button->click();
        } else {
            // The entries carry their translation key as object name, so the test does not depend
            // on the language or on their order.
            QAction *action = button->menu()->findChild<QAction *>(entry);
            QVERIFY(action);
            action->trigger();
        }
        // The whole list is compared, so a second call for one press would fail the test as well.
        QCOMPARE(calls, QStringList {type + u'|' + opts});
    }

    // The three inputs, then what is expected of the parts. Without a source the further menu is
    // hidden and the hint shows, but a note can still be added, since it needs no source. While
    // busy the menu stays in view and is only disabled, so the layout does not jump.
    void disabledStates_data()
    {
        QTest::addColumn<int>("ready");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("tiles");
        QTest::addColumn<bool>("moreShown");
        QTest::addColumn<bool>("moreEnabled");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("addNote");
        QTest::newRow("ready") << 1 << false << false << true << true << true << false << true;
        QTest::newRow("busy") << 1 << true << false << false << true << false << false << false;
        QTest::newRow("no source") << 0 << false << false << false << false << true << true << true;
        // Shown from the offline copy nothing can be made: the tiles wait for the service.
        QTest::newRow("offline") << 1 << false << true << false << false << true << false << false;
    }

    void disabledStates()
    {
        QFETCH(int, ready);
        QFETCH(bool, busy);
        QFETCH(bool, offline);
        auto view = pane();
        // The flag is changed without telling the pane; the setHostState() call that follows has
        // to pick up the new value together with its own two.
        m_host.busy = busy;
        view->setHostState(ready, offline);
        // QTEST compares with the named column of the current row. Two tiles are checked against
        // one column: a plain one and one with a menu.
        QTEST(view->tileGrid()->tile(u"quiz"_s)->isEnabled(), "tiles");
        QTEST(view->tileGrid()->tile(u"audio"_s)->isEnabled(), "tiles");
        QTEST(view->tileGrid()->moreMenu()->isVisibleTo(view.get()), "moreShown");
        QTEST(view->tileGrid()->moreMenu()->isEnabled(), "moreEnabled");
        QTEST(view->findChild<QWidget *>(u"mind-studio-tiles-disabled-hint"_s)->isVisibleTo(view.get()), "hint");
        QTEST(view->findChild<QPushButton *>(u"mind-studio-add-note"_s)->isEnabled(), "addNote");
    }

    // Which view a record gets. The kind alone does not decide: a chart, map, timeline or slide
    // show needs contents of its own sort in the body, and without them the plain text is shown.
    void previewRouting_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("kind");
        // The smallest bodies that can be drawn: one point and one node. Rows with these differ
        // from their text fallbacks in the body alone.
        const QJsonObject points {{u"points"_s, QJsonArray {QJsonObject {{u"label"_s, u"a"_s}, {u"value"_s, 1}}}}};
        const QJsonObject nodes {{u"nodes"_s, QJsonArray {QJsonObject {{u"id"_s, u"r"_s}, {u"label"_s, u"R"_s}}}}};
        using K = MindStudioPreviewKind;
        QTest::newRow("chart") << artifactJson(u"a"_s, u"chart"_s, points) << int(K::Chart);
        QTest::newRow("chart without points") << artifactJson(u"a"_s, u"chart"_s) << int(K::Text);
        // There is no JSON body here: the table is read from the markdown in the text.
        QTest::newRow("table from markdown")
            << artifactJson(u"a"_s, u"data_table"_s, {}, u"| a | b |\n|---|---|\n| 1 | 2 |"_s) << int(K::DataTable);
        QTest::newRow("mind map") << artifactJson(u"a"_s, u"mind_map"_s, nodes) << int(K::MindMap);
        // The list is present but empty, which counts the same as no nodes.
        QTest::newRow("mind map empty") << artifactJson(u"a"_s, u"mind_map"_s, {{u"nodes"_s, QJsonArray {}}})
                                        << int(K::Text);
        QTest::newRow("slides") << artifactJson(
            u"a"_s, u"video_overview"_s, {{u"slides"_s, QJsonArray {QJsonObject {{u"title"_s, u"S"_s}}}}})
                                << int(K::Slides);
        QTest::newRow("no slides") << artifactJson(u"a"_s, u"video_overview"_s) << int(K::Text);
        QTest::newRow("timeline") << artifactJson(u"a"_s, u"timeline"_s,
            {{u"events"_s,
                QJsonArray {QJsonObject {{u"date"_s, u"d"_s}, {u"title"_s, u"t"_s}, {u"detail"_s, u"x"_s}}}}})
                                  << int(K::Timeline);
        QTest::newRow("infographic") << artifactJson(u"a"_s, u"infographic"_s,
            {{u"sections"_s, QJsonArray {QJsonObject {{u"heading"_s, u"h"_s}, {u"bullets"_s, QJsonArray {}}}}}})
                                     << int(K::Infographic);
        // The field is there, though empty, and that is enough for the player. Without a body the
        // audio counts as still to come.
        QTest::newRow("audio empty text")
            << artifactJson(u"a"_s, u"audio_overview"_s, {{u"audio_base64"_s, u""_s}}) << int(K::AudioPlayer);
        // The player tells that it does not decode; the view is chosen without decoding it.
        QTest::newRow("audio not base64")
            << artifactJson(u"a"_s, u"audio_overview"_s, {{u"audio_base64"_s, u"**"_s}}) << int(K::AudioPlayer);
        QTest::newRow("audio no body") << artifactJson(u"a"_s, u"audio_overview"_s) << int(K::AudioPending);
        // The points do not turn a report into a chart; its text stays the main view, and the
        // chart is added above it in the next test.
        QTest::newRow("report") << artifactJson(u"a"_s, u"research_report"_s, points) << int(K::Text);
    }

    // The kinds are compared as int, so the enum need not be made known to Qt's meta-type system
    // for use as a test column.
    void previewRouting()
    {
        QFETCH(QJsonObject, json);
        QFETCH(int, kind);
        QCOMPARE(int(mindStudioPreviewKind(artifact(json))), kind);
    }

    // The preview holds the renderer its route names; a body it cannot draw shows its text.
    void typedPreviewBuildsTheRenderer()
    {
        auto view = pane();
        const QJsonObject points {{u"points"_s, QJsonArray {QJsonObject {{u"label"_s, u"a"_s}, {u"value"_s, 1}}}}};
        // The preview comes back as a widget of its own, and the test takes ownership so that it
        // is freed here.
        std::unique_ptr<QWidget> chart(view->artifactPreview(artifact(artifactJson(u"c"_s, u"chart"_s, points))));
        QVERIFY(qobject_cast<MindChartView *>(chart.get()));
        std::unique_ptr<QWidget> table(view->artifactPreview(
            artifact(artifactJson(u"t"_s, u"data_table"_s, {}, u"| a | b |\n|---|---|\n| 1 | 2 |"_s))));
        QVERIFY(qobject_cast<MindDataTableView *>(table.get()));
        // A report whose body also holds a chart shows the chart above its text.
        std::unique_ptr<QWidget> report(
            view->artifactPreview(artifact(artifactJson(u"r"_s, u"research_report"_s, points, u"Findings"_s))));
        // Looked up as a child and not by a cast: the report's preview is a container with the
        // chart and the text in it.
        QVERIFY(report->findChild<MindChartView *>());
        QCOMPARE(report->findChild<QTextBrowser *>(u"mind-studio-preview-text"_s)->toPlainText(), u"Findings"_s);
    }

    // With cards at least 180 wide, 300 has room for one, as two need 360. 400 takes two, as three
    // need 540. 800 takes four, 720 without the gaps, as five need 900.
    void theGalleryLaysItsCardsInAGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("a narrow column") << 300 << 1;
        QTest::newRow("400") << 400 << 2;
        QTest::newRow("800") << 800 << 4;
    }

    // As many columns of cards at least 180 wide as the gallery holds, following its width; no card
    // lies over another and each title shows whole.
    void theGalleryLaysItsCardsInAGrid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QList<MindClient::Artifact> artifacts;
        for (int i = 0; i < 6; ++i)
            artifacts.append(artifact(artifactJson(u"a%1"_s.arg(i), u"quiz"_s, {}, u"A longer excerpt of the body"_s)));
        QWidget holder;
        auto *column = new QVBoxLayout(&holder);
        auto *gallery = new MindStudioArtifactGalleryView({});
        column->addWidget(gallery);
        // The stretch takes the spare height, so the gallery is not pulled taller than its cards
        // need.
        column->addStretch(1);
        // Filled before it has its width, as the studio fills it.
        gallery->show(artifacts, std::nullopt, nullptr);
        // The margins on both sides are added, so the gallery itself gets the width named in the
        // row.
        holder.resize(width + 2 * column->contentsMargins().left(), 900);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // The gallery settles its columns only after the resize has been delivered, hence the
        // wait.
        QTRY_COMPARE(gallery->columns(), columns);
        // Lets layout requests still in the queue run, so the positions read below are the final
        // ones.
        QApplication::processEvents();
        QList<QRect> cards;
        for (int i = 0; i < 6; ++i) {
            QWidget *card = gallery->cardFor(u"a%1"_s.arg(i));
            QVERIFY(card);
            QVERIFY2(card->width() >= MindStudioArtifactGalleryView::kMinCardWidth,
                qPrintable(QString::number(card->width())));
            // A card lower than its smallest size hint would cut off part of its contents.
            QVERIFY2(card->height() >= card->minimumSizeHint().height(), qPrintable(QString::number(card->height())));
            auto *title = card->findChild<QLabel *>(u"mind-studio-artifact-title"_s);
            // heightForWidth() is the height the wrapped title needs at the width it really has; a
            // lower label would hide its last line.
            QVERIFY(title->height() >= title->heightForWidth(title->width()));
            cards.append(card->geometry());
        }
        // Each pair is looked at once: six cards make 15 pairs. The loop starts at i + 1 because a
        // card does overlap itself.
        for (int i = 0; i < cards.size(); ++i)
            for (int j = i + 1; j < cards.size(); ++j)
                QVERIFY2(!cards[i].intersects(cards[j]), qPrintable(u"%1 and %2"_s.arg(i).arg(j)));
    }

    // The mind map takes the height of its preview sheet as the sheet is enlarged.
    void theMapGrowsWithItsPreviewSheet()
    {
        auto view = pane();
        // A root and one child, enough for a map with a link in it.
        const QJsonObject nodes {{u"nodes"_s,
            QJsonArray {QJsonObject {{u"id"_s, u"r"_s}, {u"label"_s, u"R"_s}},
                QJsonObject {{u"id"_s, u"a"_s}, {u"label"_s, u"A"_s}, {u"parent_id"_s, u"r"_s}}}}};
        const MindClient::Artifact map = artifact(artifactJson(u"m"_s, u"mind_map"_s, nodes));
        MindStudioPreviewSheet sheet(map, view->artifactPreview(map), {});
        sheet.resize(900, 600);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *viewport = sheet.findChild<QWidget *>(u"mind-map-viewport"_s);
        QVERIFY(viewport);
        // The height at the first size. The check below is relative to it, so the sheet's own
        // header and margins do not matter.
        const int small = viewport->height();
        sheet.resize(900, 1100);
        // The sheet grows by 500 pixels and the map has to gain at least 450 of them, which leaves
        // a little room for the layout.
        QTRY_VERIFY2(viewport->height() >= small + 450, qPrintable(u"%1 then %2"_s.arg(small).arg(viewport->height())));
    }

    // One artifact that did not decode (an event without its detail, a number given as text, a
    // number past a double) emptied the whole list: each is listed, the bad ones marked.
    void badArtifactsLeaveTheOthersListed_data()
    {
        // The records are raw bytes, because the last one holds a number that QJsonDocument could
        // not write.
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("an event without its detail")
            << QByteArray(R"({"id":"bad","notebook_id":"n1","type":"timeline","title":"T bad","created_at":"t",)"
                          R"("body_json":{"events":[{"date":"1990","title":"x"}]}})");
        QTest::newRow("a number given as text")
            << QByteArray(R"({"id":"bad","notebook_id":"n1","type":"chart","title":"T bad","created_at":"t",)"
                          R"("body_json":{"points":[{"label":"a","value":"12"}]}})");
        // A double ends near 1.8e308, so 1e400 does not fit. The second point, a small negative
        // number with an exponent, is valid and stands beside it.
        QTest::newRow("a number past a double")
            << QByteArray(R"({"id":"bad","notebook_id":"n1","type":"chart","title":"T bad","created_at":"t",)"
                          R"("body_json":{"points":[{"label":"a","value":1e400},{"label":"b","value":-2.5e-3}]}})");
    }

    void badArtifactsLeaveTheOthersListed()
    {
        QFETCH(QByteArray, bad);
        // One good record goes before the bad one and one after it, so both a stop at the error
        // and a loss of what came earlier would show.
        const QByteArray good = QJsonDocument(artifactJson(u"a1"_s, u"quiz"_s)).toJson(QJsonDocument::Compact);
        // The characters 1e400 also occur here inside a string. They are no number there and must
        // come through unchanged, which is checked further down.
        const QByteArray after = QJsonDocument(artifactJson(u"a2"_s, u"briefing"_s, {}, u"1e400 in a text"_s))
                                     .toJson(QJsonDocument::Compact);
        // The list is put together as text for the same reason: the bad record must reach the
        // client byte for byte.
        m_rig->fake.setHandler("GET", m_start, [&](const RecordedRequest &) {
            return FakeResponse::raw(200, "{\"items\":[" + good + "," + bad + "," + after + "]}", "application/json");
        });
        auto view = pane();
        runTask(view->reload());
        QVERIFY2(!m_host.error, qPrintable(m_host.error.value_or(QString())));
        QStringList ids;
        for (const MindClient::Artifact &a : view->artifacts())
            ids << a.id + (a.unreadable ? u" unreadable"_s : QString());
        // The order of the service is kept, and the mark is on the bad record alone.
        QCOMPARE(ids, (QStringList {u"a1"_s, u"bad unreadable"_s, u"a2"_s}));
        QCOMPARE(view->artifacts().at(2).body_text, std::optional(u"1e400 in a text"_s));
        view->show();
        // The bad record still gets a card of its own, and of the three cards it is the one with
        // the label.
        QTRY_COMPARE(view->findChildren<QLabel *>(u"mind-studio-artifact-unreadable"_s).size(), 1);
        QCOMPARE(view->findChildren<QWidget *>(u"mind-studio-artifact-card"_s).size(), 3);
    }

    // Selecting a note opens the editor, anything else the preview; share copies the address.
    void selectAndShare()
    {
        // One artifact of each sort, so the choice between editor and preview can be seen on a
        // single pane.
        m_items = {artifactJson(u"a1"_s, u"quiz"_s), artifactJson(u"n9"_s, u"note"_s)};
        m_rig->fake.addRoute("POST", u"/v1/mind/artifacts/a1/share"_s,
            FakeResponse::json(200,
                QJsonObject {{u"artifact_id"_s, u"a1"_s}, {u"url"_s, u"https://hub.example/s/x"_s},
                    {u"token"_s, u"x"_s}, {u"expires_at"_s, u"t"_s}}));
        auto view = pane();
        runTask(view->reload());
        QCOMPARE(view->artifacts().size(), 2);
        // The reload selects the first artifact by itself, but the sheets open only with select().
        QCOMPARE(view->selectedID(), std::optional(u"a1"_s));
        view->select(u"n9"_s);
        QVERIFY(view->noteSheet());
        QVERIFY(!view->previewSheet());
        // Closed before the next choice, so the preview is opened from a pane with no sheet on it.
        view->noteSheet()->close();
        view->select(u"a1"_s);
        QVERIFY(view->previewSheet());
        view->previewSheet()->findChild<QPushButton *>(u"mind-studio-preview-share"_s)->click();
        // Sharing asks the service for an address first, so the copy arrives later. The service's
        // address is copied as it came.
        QTRY_COMPARE(m_desktop.copied, QStringList {u"https://hub.example/s/x"_s});
        QTRY_VERIFY(!m_host.busy);
        QVERIFY(!m_host.error);
    }

    // The export lands in the private folder under its own name and is shown in the file manager.
    void exportSlides()
    {
        const QString cache = m_rig->home.filePath(u"cache"_s);
        // Qt takes the cache folder from this variable. Pointed at the rig's temporary home, the
        // export stays out of the cache of whoever runs the tests.
        qputenv("XDG_CACHE_HOME", cache.toUtf8());
        m_rig->fake.addRoute("GET", u"/v1/mind/artifacts/abcdef123/export/mp4"_s, FakeResponse::raw(200, "MP4DATA"));
        auto view = pane();
        runTask(view->exportSlides(u"abcdef123"_s, u"mp4"_s, true));
        // The name is built from the first eight characters of the id, "abcdef12" of "abcdef123",
        // and says "music" because the last argument asked for it. The same argument adds the
        // query to the request checked below.
        const QString path = cache + u"/Murmela/exports/murmela-video-music-abcdef12.mp4"_s;
        QCOMPARE(m_desktop.revealed, QStringList {path});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("MP4DATA"));
        QCOMPARE(m_rig->fake.requests().last().target, QByteArray("/v1/mind/artifacts/abcdef123/export/mp4?music=1"));
        QVERIFY(!m_host.error);
    }

    // Escape before the 0.8 s wait ran out still sends the last edit.
    void escapeStillSaves()
    {
        m_rig->fake.addRoute(
            "PATCH", u"/v1/mind/artifacts/n9"_s, FakeResponse::json(200, artifactJson(u"n9"_s, u"note"_s)));
        auto view = pane();
        // A host without callbacks: the sheet has to get by when there is nobody to tell.
        MindStudioNoteSheet::Host host;
        auto *sheet = new MindStudioNoteSheet(
            u"n1"_s, artifact(artifactJson(u"n9"_s, u"note"_s, {}, u""_s)), false, host, view.get());
        // The sheet deletes itself once closed, which is why it is made with new and not on the
        // stack.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        sheet->editor()->setFocus();
        // Typed as key events, so the edits take the same path as a user's. Escape follows at
        // once, well inside the wait before a save.
        QTest::keyClicks(sheet->editor(), u"last words"_s);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_COMPARE(m_rig->fake.count("PATCH", u"/v1/mind/artifacts/n9"_s), 1);
        // The whole text goes out, not a part of it that an earlier save might have caught.
        QCOMPARE(m_rig->fake.requests("PATCH", u"/v1/mind/artifacts/n9"_s).first().jsonBody().value(u"body_text"_s),
            QJsonValue(u"last words"_s));
    }

    // A close whose save fails keeps the sheet; closed again, its edits come back at the note's
    // next opening and are sent from there.
    void aNoteWhoseSaveOnCloseFailsIsOfferedAgain()
    {
        // The service's state for the handler in serveNoteN9(); flipping it later makes the saves
        // succeed.
        bool down = true;
        serveNoteN9(down);
        auto view = pane();
        runTask(view->reload());
        view->select(u"n9"_s);
        // Becomes null when the sheet is deleted, which is how the test sees that it has really
        // closed and not just been hidden.
        QPointer<MindStudioNoteSheet> sheet = view->noteSheet();
        QVERIFY(sheet);
        sheet->editor()->setPlainText(u"my edits"_s);
        // The first close. Its save fails, and the sheet stays so that the user can see it and try
        // again.
        sheet->reject();
        QTRY_COMPARE(sheet->saveStatus(), AppLanguageStore::shared().t(u"mind.studio.noteNotSaved"));
        QVERIFY(sheet->isVisible());
        QCOMPARE(m_host.error, std::optional(AppLanguageStore::shared().t(u"mind.error.service")));

        // The first failure has already been written to the host, so only what comes after it may
        // count.
        const int errors = m_host.errorWrites;
        sheet->reject();
        // The second failure is reported, and the words are kept, in one go.
        QTRY_COMPARE(m_host.errorWrites, errors + 1);
        QTRY_VERIFY(!sheet);
        // Each close tried a save; the saver's debounced save may have sent one more meanwhile.
        const int failedSaves = m_rig->fake.count("PATCH", u"/v1/mind/artifacts/n9"_s);
        QVERIFY(failedSaves >= 2);

        down = false;
        // Opens a new sheet for the same note. The list still has the text "draft", so the edits
        // can only come from what was kept.
        view->select(u"n9"_s);
        sheet = view->noteSheet();
        QCOMPARE(sheet->bodyText(), u"my edits"_s);
        QCOMPARE(sheet->saveStatus(), AppLanguageStore::shared().t(u"mind.studio.noteRestored"));
        sheet->reject();
        QTRY_VERIFY(!sheet);
        const auto patches = m_rig->fake.requests("PATCH", u"/v1/mind/artifacts/n9"_s);
        QVERIFY(patches.size() > failedSaves);
        // The status said the text was restored; this shows that it is also sent and not just
        // displayed.
        QCOMPARE(patches.last().jsonBody().value(u"body_text"_s), QJsonValue(u"my edits"_s));
    }

    // After failed saves the words are in a private file before any quit: a run that ends there
    // (its sheet never closed, nothing in memory) gives them back at the note's next opening, and
    // the save that then goes through drops the file's copy.
    void aQuitWithAnUnsavedNoteKeepsIt()
    {
        bool down = true;
        serveNoteN9(down);
        auto view = pane();
        runTask(view->reload());
        view->select(u"n9"_s);
        QPointer<MindStudioNoteSheet> sheet = view->noteSheet();
        sheet->editor()->setPlainText(u"my edits"_s);
        // This close fails and leaves the sheet open, so more can be typed into it.
        sheet->reject();
        QTRY_COMPARE(sheet->saveStatus(), AppLanguageStore::shared().t(u"mind.studio.noteNotSaved"));
        sheet->editor()->setPlainText(u"my later edits"_s);
        // Sends the later edits now and does not wait for the pause after typing; this save fails
        // as well.
        runTask(sheet->saver()->flush());
        QVERIFY(m_rig->fake.count("PATCH", u"/v1/mind/artifacts/n9"_s) >= 2);

        const QString file = MindUnsavedNotes::path();
        // The path has to lie in the rig's home, or the test would write to the real user's file.
        QVERIFY(file.startsWith(m_rig->home.path()));
        // Takes away the bits for reading and writing by the owner; nothing may be left, so group
        // and others have no access. Qt also reports the rights of the current user, which are the
        // owner's here, hence the two User bits.
        QCOMPARE(QFile::permissions(file)
                & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::Permissions());
        // If the note were missing, the empty record put in its place would fail the comparison.
        QCOMPARE(MindUnsavedNotes::find(u"n9"_s).value_or(MindUnsavedNote {}).body, u"my later edits"_s);
        // The run ends here, as at a kill: nothing more is sent or written, and the pane and what it
        // held in memory are gone.
        delete sheet->saver();
        // The saver is deleted before the pane, so taking the sheet down cannot send or store
        // anything that a killed process would not have.
        view.reset();

        down = false;
        // Stands for the next start of the application. With the old pane gone, the text has to
        // come from the file.
        auto next = pane();
        runTask(next->reload());
        next->select(u"n9"_s);
        sheet = next->noteSheet();
        QCOMPARE(sheet->bodyText(), u"my later edits"_s);
        QCOMPARE(sheet->saveStatus(), AppLanguageStore::shared().t(u"mind.studio.noteRestored"));
        sheet->reject();
        QTRY_VERIFY(!sheet);
        QCOMPARE(m_rig->fake.requests("PATCH", u"/v1/mind/artifacts/n9"_s).last().jsonBody().value(u"body_text"_s),
            QJsonValue(u"my later edits"_s));
        // Once the service has the text the copy is dropped; otherwise the next opening would
        // offer old words again.
        QCOMPARE(MindUnsavedNotes::find(u"n9"_s), std::nullopt);
    }

    void anEditTypedWhileASaveIsHeldIsOnDisk_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed while the save is held") << true;
        QTest::newRow("the service answers") << false;
    }

    // Words typed while a save is with a slow service are in the private file at once; the file
    // lets them go only once the service has confirmed the text it holds.
    void anEditTypedWhileASaveIsHeldIsOnDisk()
    {
        QFETCH(bool, killed);
        // Saves are accepted in this test; it is their delay that matters, not a failure.
        const bool down = false;
        serveNoteN9(down);
        const QString note = u"/v1/mind/artifacts/n9"_s;
        auto view = pane();
        runTask(view->reload());
        view->select(u"n9"_s);
        QPointer<MindStudioNoteSheet> sheet = view->noteSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // With no pause the save goes out at the next turn of the event loop, so it is on its way
        // before the typing below.
        sheet->saver()->debounce().setInterval(0);
        // Holds the saves of this note and nothing else, so the listing is not caught with them.
        m_rig->fake.holdResponsesTo("PATCH", note);
        // Counts held answers over the whole test and does not go back at a release: 1 for the
        // first save, 2 for the one after it.
        QSignalSpy held(&m_rig->fake, &FakeService::responseHeld);
        sheet->editor()->setPlainText(u"first words"_s);
        QTRY_COMPARE(held.count(), 1);
        QVERIFY(sheet->saver()->inFlight());
        sheet->editor()->setFocus();
        // setPlainText() leaves the cursor at the start, where the typed words would end up in
        // front of the first ones.
        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sheet->editor(), u" and more"_s);
        // Reads the file anew at each call, so it shows what is on disk at that moment.
        const auto kept = [] { return MindUnsavedNotes::find(u"n9"_s).value_or(MindUnsavedNote {}).body; };
        // Checked without a wait: the words have to be in the file when the keystrokes return,
        // because the process could end right after them.
        QCOMPARE(kept(), u"first words and more"_s);

        if (killed) {
            // The run ends here, as at a kill: nothing more is sent or written.
            delete sheet->saver();
            view.reset();
            // The answer to the old save comes in after its sheet is gone. The release also keeps
            // the save of the new sheet from being held.
            m_rig->fake.releaseHeld();
            auto next = pane();
            runTask(next->reload());
            next->select(u"n9"_s);
            sheet = next->noteSheet();
            QCOMPARE(sheet->bodyText(), u"first words and more"_s);
            sheet->reject();
            QTRY_VERIFY(!sheet);
        } else {
            // The first words confirmed: the later ones stay on disk while their own save is held.
            m_rig->fake.releaseHeld();
            // Holds again before the event loop runs, so the second save is caught as well.
            m_rig->fake.holdResponsesTo("PATCH", note);
            QTRY_COMPARE(held.count(), 2);
            // The answer confirmed "first words" only. Dropping the file's copy at that point
            // would leave " and more" nowhere but in memory.
            QCOMPARE(kept(), u"first words and more"_s);
            m_rig->fake.releaseHeld();
            QTRY_VERIFY(!sheet->saver()->inFlight());
        }
        // Both rows end alike: the full text has reached the service and the file has let it go.
        QCOMPARE(m_rig->fake.requests("PATCH", note).last().jsonBody().value(u"body_text"_s),
            QJsonValue(u"first words and more"_s));
        QCOMPARE(MindUnsavedNotes::find(u"n9"_s), std::nullopt);
    }

    // A save that fails stops the conversion: no convert request, the sheet and text stay.
    void failedSaveStopsConversion()
    {
        m_rig->fake.addRoute(
            "PATCH", u"/v1/mind/artifacts/n9"_s, FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        // The sheet's last edit still goes out after it, and its answer reaches the host then.
        const auto state = std::make_shared<HostState>();
        MindStudioNoteSheet::Host host;
        // The callbacks hold the shared state by value, so it lives until the last of them is
        // gone, even when an answer comes in after this function has returned.
        host.busy = [state] { return state->busy; };
        host.setBusy = [state](bool b) { state->busy = b; };
        host.setError = [state](const std::optional<QString> &e) { state->error = e; };
        MindStudioNoteSheet sheet(u"n1"_s, artifact(artifactJson(u"n9"_s, u"note"_s, {}, u"draft"_s)), false, host);
        sheet.show();
        // Now there are unsaved words, so the conversion has to save first; converting straight
        // away would make a source of the old text "draft".
        sheet.editor()->setPlainText(u"my edits"_s);
        QVERIFY(sheet.convertButton()->isEnabled());
        runTask(sheet.convert());
        QCOMPARE(state->error, std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QCOMPARE(m_rig->fake.count("POST", u"/v1/mind/artifacts/n9/convert-to-source"_s), 0);
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.bodyText(), u"my edits"_s);
        // The conversion that stopped midway has to give the flag back.
        QVERIFY(!state->busy);
        QCOMPARE(sheet.saveStatus(), QString());
    }

    void boardPanArithmetic()
    {
        // A move gives the offset of the whole drag so far, and end() makes the result the start
        // of the next one. The first drag ends at (10, 10), and the second adds (30, -20) to that:
        // (40, -10).
        MindBoardPan pan;
        pan.move({10, 10});
        pan.end();
        pan.move({30, -20});
        QCOMPARE(pan.pan, QPointF(40, -10));
        pan.end();
        QCOMPARE(pan.dragStart, QPointF(40, -10));
        // Two worked sizes: a layout of 400 by 200 is drawn at 220 by 110 and keeps its shape,
        // while the small one of 100 by 50 comes out at 80 by 48 and does not.
        QCOMPARE(MindThinkingBoardCanvas::cardSize({0, 0, 100, 50, 0}), QSizeF(80, 48));
        QCOMPARE(MindThinkingBoardCanvas::cardSize({0, 0, 400, 200, 0}), QSizeF(220, 110));

        // A drag on the background pans once past 10 points; a press on a card selects it.
        MindThinkingBoardCanvas canvas;
        canvas.resize(400, 200);
        MindClient::BoardObject card;
        card.id = u"o1"_s;
        card.object_type = u"note"_s;
        card.layout = {100, 100, 100, 50, 0};
        canvas.setObjects({card});
        canvas.show();
        QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(10, 10));
        // Only 5 to the right and 2 down from the press, less than the 10 points that make a drag,
        // so the board stays put.
        QTest::mouseMove(&canvas, QPoint(15, 12));
        QCOMPARE(canvas.pan().pan, QPointF());
        QTest::mouseMove(&canvas, QPoint(40, 30));
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(40, 30));
        // The pan is the whole way from the press at (10, 10) to (40, 30); the first 10 points are
        // not taken off.
        QCOMPARE(canvas.pan().pan, QPointF(30, 20));
        // The board is still panned by (30, 20), and the card has to be found at this point. The
        // click selects it and leaves the pan alone.
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(140, 130));
        QCOMPARE(canvas.selectedID(), std::optional(u"o1"_s));
        QCOMPARE(canvas.pan().pan, QPointF(30, 20));
    }

    // What counts as "feature off": a 404 whatever its text, and other refusals whose text says
    // not found, in any case, or disabled. A 500 with another text is an ordinary failure.
    void boardFeatureOff_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("off");
        QTest::newRow("404") << 404 << u"missing"_s << true;
        QTest::newRow("not found text") << 400 << u"Board NOT FOUND"_s << true;
        QTest::newRow("disabled") << 403 << u"feature disabled"_s << true;
        QTest::newRow("other") << 500 << u"boom"_s << false;
    }

    // The feature-off kind of failure clears the board without an error; any other keeps the
    // board on screen and reports.
    void boardFeatureOff()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, off);
        const QString path = u"/v1/mind/notebooks/n1/thinking-board"_s;
        // The title holds only blanks, so the card has to show the reference id in its place.
        const QJsonObject object {{u"id"_s, u"o1"_s}, {u"board_id"_s, u"b"_s}, {u"object_type"_s, u"note"_s},
            {u"title"_s, u"  "_s}, {u"ref_id"_s, u"ref-7"_s},
            {u"layout"_s, QJsonObject {{u"x"_s, 1}, {u"y"_s, 2}, {u"w"_s, 100}, {u"h"_s, 50}, {u"z"_s, 0}}}};
        // The first load fills the board and the second one fails. Only with something on screen
        // can the test tell a cleared board from a kept one.
        m_rig->fake.addRoute("GET", path,
            FakeResponse::json(200,
                QJsonObject {{u"id"_s, u"b"_s}, {u"notebook_id"_s, u"n1"_s}, {u"title"_s, u"Plan"_s},
                    {u"objects"_s, QJsonArray {object}}}));
        m_rig->fake.addRoute("GET", path, FakeResponse::json(status, QJsonObject {{u"error"_s, message}}));
        MindThinkingBoardView board(u"n1"_s, m_host.bindings());
        runTask(board.reload());
        QCOMPARE(board.objects().size(), 1);
        QCOMPARE(MindThinkingBoardView::cardTitle(board.objects().first()), u"ref-7"_s);
        runTask(board.reload());
        QCOMPARE(board.flagOff(), off);
        QCOMPARE(board.objects().size(), off ? 0 : 1);
        // The two outcomes exclude each other: either the feature is off and no error is written,
        // or there is an error and the board stays.
        QCOMPARE(m_host.error.has_value(), !off);
        QVERIFY(!m_host.busy);
    }

    // An empty label marks a status without a translation of its own: it is shown as the service
    // sent it, capitals included. The known ones match in any case.
    void tutorStatusLabels_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("Active") << u"Active"_s << u"mind.tutor.statusActive"_s;
        QTest::newRow("ACTIVE") << u"ACTIVE"_s << u"mind.tutor.statusActive"_s;
        QTest::newRow("planning") << u"planning"_s << u"mind.tutor.statusPlanning"_s;
        QTest::newRow("paused") << u"paused"_s << u"mind.tutor.statusPaused"_s;
        QTest::newRow("completed") << u"completed"_s << u"mind.tutor.statusCompleted"_s;
        QTest::newRow("Archived") << u"Archived"_s << QString();
    }

    void tutorStatusLabels()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QCOMPARE(
            MindTutorView::localizedStatus(status), label.isEmpty() ? status : AppLanguageStore::shared().t(label));
    }

    // Any failure shows the feature-off line and leaves the error alone; a good load clears it.
    void tutorLoads()
    {
        const QString path = u"/v1/mind/notebooks/n1/tutor/sessions"_s;
        m_rig->fake.addRoute("GET", path, FakeResponse::json(500, QJsonObject {{u"error"_s, u"x"_s}}));
        m_rig->fake.addRoute("GET", path,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {QJsonObject {{u"id"_s, u"s1"_s}, {u"notebook_id"_s, u"n1"_s}, {u"goal"_s, u"Learn"_s},
                        {u"status"_s, u"active"_s}}}}}));
        // Put there beforehand, so that "left alone" after the failed load and "cleared" after the
        // good one can be told apart.
        m_host.error = u"earlier"_s;
        MindTutorView tutor(u"n1"_s, m_host.bindings());
        runTask(tutor.reload());
        QVERIFY(tutor.flagOff());
        QCOMPARE(m_host.error, std::optional(u"earlier"_s));
        runTask(tutor.reload());
        QVERIFY(!tutor.flagOff());
        QCOMPARE(tutor.sessions().size(), 1);
        QVERIFY(!m_host.error);
        // The placeholder is filled in wherever it occurs, twice here, and a line without one
        // comes back unchanged.
        QCOMPARE(MindTutorView::countLine(u"{count} of {count}"_s, 2), u"2 of 2"_s);
        QCOMPARE(MindTutorView::countLine(u"none"_s, 2), u"none"_s);
    }

    // A narrow studio wraps the MCP title onto more lines and shows each of them whole.
    void theMcpTitleWrapsWhole()
    {
        auto view = pane();
        // 260 is too narrow for the title on a single line, which forces the wrap.
        view->resize(260, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *title = view->findChild<QLabel *>(u"mind-mcp-title"_s);
        QVERIFY(title && title->isVisible());
        // Compares the label's height with what its text needs at the width it got. The wait gives
        // the layout time to apply the new width, and the message names both heights if it fails.
        QTRY_VERIFY2(title->height() >= title->heightForWidth(title->width()),
            qPrintable(u"%1 high for %2"_s.arg(title->height()).arg(title->heightForWidth(title->width()))));
    }

    // The MCP links and the hub buttons open their pages through the desktop.
    void helpLinks()
    {
        // The help pages are found from the service's address: the "api" in the host name becomes
        // "hub" and the version path is dropped, as the addresses expected below show.
        m_rig->host.base = u"https://api.example.com/v1"_s;
        auto view = pane();
        view->findChild<QPushButton *>(u"mind-mcp-help-link"_s)->click();
        view->findChild<QPushButton *>(u"mind-mcp-agents-link"_s)->click();
        // Compared as a list, so the order of the two presses counts too, and a page opened twice
        // would fail.
        QCOMPARE(m_desktop.opened,
            (QList<QUrl> {QUrl(u"https://hub.example.com/help/mind/mcp"_s),
                QUrl(u"https://hub.example.com/settings/mind/agents"_s)}));
    }
};

// Supplies main() for this suite; the moc include after it is needed because the Q_OBJECT class is
// defined in this .cpp.
MURMELA_TEST_MAIN(TestMindStudio)
#include "tst_mindstudio.moc"
