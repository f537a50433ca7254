/*
 * Drives the mind ingest panes (feeds, YouTube transcripts, watched folders, source diffs) against
 * a scripted service and checks what they show, send and keep. A test adds its routes to the rig's
 * fake first, then builds the pane, since a shown pane may start loading at once. Actions run as
 * coroutines through runTask, while work the pane starts by itself is awaited with the QTRY
 * macros. Several tests give one route two answers and count on getting them in the order added.
 * The rig is rebuilt around each test, so routes, recorded requests and sign-in state do not carry
 * over.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ingest/MindRSSMonitor.h"
#include "mind/ui/sources/MindIntegrationsSection.h"
#include "mind/ui/sources/MindRSSSubscribeView.h"
#include "mind/ui/sources/MindWatchFolderView.h"
#include "mind/ui/sources/MindYouTubeTranscriptView.h"
#include "mind/ui/sources/MindSourceDiffView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/ui/MindOpenNotebookView.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using murmela::test::t;

QJsonObject feed(const QString &id, const QString &notebook, const QJsonValue &title, bool enabled = true)
{
    QJsonObject record {{u"id"_s, id}, {u"notebook_id"_s, notebook}, {u"feed_url"_s, u"https://f.test/"_s + id},
        {u"enabled"_s, enabled}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
    // A null title leaves the key out altogether, which is not the same as sending an empty
    // string.
    if (!title.isNull())
        record.insert(u"title"_s, title);
    return record;
}

// Builds one watched-folder record. A null lastRun omits last_run_at, while an empty string keeps
// the key with no text in it; the w2 record below uses the second form.
QJsonObject watch(const QString &id, const QString &status, const QJsonValue &lastRun = {})
{
    QJsonObject record {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"watch_kind"_s, u"folder"_s},
        {u"target_uri"_s, u"folder:local:/data/"_s + id}, {u"cadence"_s, u"daily"_s}, {u"enabled"_s, true},
        {u"last_status"_s, status}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
    if (!lastRun.isNull())
        record.insert(u"last_run_at"_s, lastRun);
    return record;
}

// Collects the texts of the labels with the given object name, in child order, so callers can
// compare whole lists and pair the entries with the records they served.
QStringList texts(const QWidget &root, const QString &name)
{
    QStringList found;
    for (const QLabel *label : root.findChildren<QLabel *>(name)) {
        // isHidden reads the parent's own flag, not whether the window is on screen, so this skips
        // rows that were explicitly hidden. The parent cannot be null, because findChildren
        // returns only descendants of root.
        if (!label->parentWidget()->isHidden())
            found.append(label->text());
    }
    return found;
}

} // namespace

// QtTest runs the private slots as tests, calling init and cleanup around each one and around each
// data row. Since a Q_OBJECT class is declared in a .cpp file here, the moc include at the end is
// required.
class TestMindIngestPanes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;

private Q_SLOTS:
    void init()
    {
        // Expected texts are compared with English strings, so the language is fixed before
        // anything builds a widget.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        // If this check fails, QtTest skips the test function instead of running it against a rig
        // that did not start.
        QVERIFY(m_rig->start());
    }

    // Runs even when a test returned early on a failed check. Panes and monitors are locals of the
    // test, so they are gone before the rig is.
    void cleanup() { m_rig.reset(); }

    void formatTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("zero") << 0.0 << u"0:00"_s;
        // Fractions are cut off, not rounded: rounding 59.99 would give a full minute.
        QTest::newRow("just under a minute") << 59.99 << u"0:59"_s;
        QTest::newRow("a minute and a bit") << 65.9 << u"1:05"_s;
        QTest::newRow("ten minutes") << 600.0 << u"10:00"_s;
        QTest::newRow("an hour") << 3600.0 << u"60:00"_s;
        // 3725 seconds is 62 whole minutes (3720) plus 5 seconds, and the minutes are left to grow
        // beyond 59.
        QTest::newRow("no folding into hours") << 3725.0 << u"62:05"_s;
    }

    void formatTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, stamp);
        QCOMPARE(MindYouTubeTranscriptView::formatTime(seconds), stamp);
    }

    // Only the notebook's feeds are shown; each listing polls its enabled feeds, one poller each.
    void rssPaneListsAndPolls()
    {
        // Three cases in one answer: f1 is enabled and has no title, f2 is disabled, and f3
        // belongs to another notebook.
        m_rig->fake.addRoute("GET", u"/v1/mind/rss"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {feed(u"f1"_s, u"n1"_s, {}), feed(u"f2"_s, u"n1"_s, u"Team blog"_s, false),
                        feed(u"f3"_s, u"n2"_s, u"Elsewhere"_s)}}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/rss/*"_s, FakeResponse::json(200, QJsonObject {{u"ingested"_s, 1}}));
        MindRSSMonitor monitor;
        // The spy has to exist before the pane is shown, or the first poll could end unseen.
        QSignalSpy polls(&monitor, &MindRSSMonitor::pollEnded);
        MindIntegrationBindings bindings;
        MindRSSSubscribeView pane(u"n1"_s, bindings, nullptr, &monitor);
        pane.show();
        QTRY_COMPARE(pane.notebookFeeds().size(), 2);
        QCOMPARE(pane.feeds().size(), 3);
        // f1 has no title, so its address stands in for it.
        QTRY_COMPARE(texts(pane, u"mindRSSTitle"_s), (QStringList {u"https://f.test/f1"_s, u"Team blog"_s}));
        QTRY_COMPARE(polls.size(), 1);
        QVERIFY(monitor.isPolling(u"f1"_s));
        QVERIFY(!monitor.isPolling(u"f2"_s) && !monitor.isPolling(u"f3"_s));
        // 3,600,000 ms is one hour. The feed record carries no period of its own.
        QCOMPARE(monitor.periodOf(u"f1"_s), std::chrono::milliseconds(3'600'000));
        runTask(pane.reloadFeeds());
        // Listing again must not add a second poller for f1, yet it does poll once more: one
        // poller, two POST requests in total.
        QCOMPARE(monitor.pollerCount(), 1);
        QTRY_COMPARE(m_rig->fake.count("POST", u"/v1/mind/rss/f1/poll"_s), 2);
    }

    void rssPaneSubscribesAndRemoves()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/rss"_s,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {feed(u"f1"_s, u"n1"_s, {})}}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/rss/*"_s, FakeResponse::json(200, QJsonObject {{u"ingested"_s, 0}}));
        // Two answers for the same route: the first subscription is refused with 422, the second
        // succeeds.
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/rss"_s,
            FakeResponse::json(422, QJsonObject {{u"error"_s, u"not a feed"_s}}));
        m_rig->fake.addRoute(
            "POST", u"/v1/mind/notebooks/n1/rss"_s, FakeResponse::json(200, feed(u"f9"_s, u"n1"_s, {}, false)));
        // The removal is scripted the same way, a 500 first and then an empty 204.
        m_rig->fake.addRoute(
            "DELETE", u"/v1/mind/rss/f9"_s, FakeResponse::json(500, QJsonObject {{u"error"_s, u"later"_s}}));
        m_rig->fake.addRoute("DELETE", u"/v1/mind/rss/f9"_s, FakeResponse::raw(204, {}));
        MindRSSMonitor monitor;
        MindIntegrationBindings bindings;
        MindRSSSubscribeView pane(u"n1"_s, bindings, nullptr, &monitor);
        auto *address = pane.findChild<QLineEdit *>(u"mindRSSAddress"_s);
        auto *subscribe = pane.findChild<QPushButton *>(u"mindRSSSubscribe"_s);
        // Blank text counts as no address, so the button stays disabled.
        address->setText(u"   "_s);
        QVERIFY(!subscribe->isEnabled());
        address->setText(u"  https://blog.test/feed.xml \n"_s);
        QVERIFY(subscribe->isEnabled());
        runTask(pane.subscribe());
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.refused")));
        // A refused subscription keeps the typed text exactly as entered, so the user can correct
        // it or try again. It is cleared only on success.
        QCOMPARE(address->text(), u"  https://blog.test/feed.xml \n"_s);
        QVERIFY(!bindings.busy());
        runTask(pane.subscribe());
        QCOMPARE(bindings.errorMessage(), std::nullopt);
        QVERIFY(address->text().isEmpty());
        // The refused attempt was recorded too, so last() picks the successful one.
        const QJsonObject sent = m_rig->fake.requests("POST", u"/v1/mind/notebooks/n1/rss"_s).last().jsonBody();
        // The surrounding spaces and the newline are trimmed for the request, though the field
        // itself kept them.
        QCOMPARE(sent.value(u"feed_url"_s).toString(), u"https://blog.test/feed.xml"_s);
        // toString also gives an empty string for an absent key, so this accepts a missing title
        // as well as an empty one.
        QCOMPARE(sent.value(u"title"_s).toString(), QString());
        // Even a feed the service reports disabled is polled once subscribed.
        QVERIFY(monitor.isPolling(u"f9"_s));

        // Polling stops only once the service has confirmed the removal: after the 500 the feed
        // still exists there and its poller stays.
        runTask(pane.unsubscribe(u"f9"_s));
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QVERIFY(monitor.isPolling(u"f9"_s));
        runTask(pane.unsubscribe(u"f9"_s));
        QVERIFY(!monitor.isPolling(u"f9"_s));

        // Signed out: the subscription says so and sends nothing.
        m_rig->host.token.reset();
        // Drops the requests recorded so far, so that the final emptiness check covers the
        // signed-out attempt alone.
        m_rig->fake.clearRequests();
        address->setText(u"https://x.test/"_s);
        runTask(pane.subscribe());
        QCOMPARE(bindings.errorMessage(), std::optional(t(u"mind.signInRequired")));
        QVERIFY(m_rig->fake.requests().isEmpty());
    }

    void youTubePreviewAndAdd()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/youtube/transcript"_s,
            FakeResponse::json(200,
                QJsonObject {{u"video_id"_s, u"v1"_s}, {u"text"_s, u"Hello there"_s},
                    {u"segments"_s,
                        QJsonArray {QJsonObject {{u"start_sec"_s, 0}, {u"text"_s, u"Hello"_s}},
                            QJsonObject {{u"start_sec"_s, 65.9}, {u"text"_s, u"there"_s}}}}}));
        // This second answer has no text member. Its empty segment list would also wipe the
        // preview if it were accepted, which the later size check would catch.
        m_rig->fake.addRoute("GET", u"/v1/mind/youtube/transcript"_s,
            FakeResponse::json(200, QJsonObject {{u"video_id"_s, u"v1"_s}, {u"segments"_s, QJsonArray {}}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/sources"_s,
            FakeResponse::json(500, QJsonObject {{u"error"_s, u"add failed"_s}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/sources"_s,
            FakeResponse::json(200, MindWindowRig::source(u"n1"_s, u"s1"_s)));
        // Declared before the bindings because their callback holds a reference to it and must not
        // outlive it.
        int completions = 0;
        MindIntegrationBindings bindings({{}, {},
            [&completions]() -> QCoro::Task<void> {
                ++completions;
                co_return;
            },
            {}, {}});
        MindYouTubeTranscriptView pane(u"n1"_s, bindings);
        pane.show();
        auto *address = pane.findChild<QLineEdit *>(u"mindYouTubeAddress"_s);
        auto *fetch = pane.findChild<QPushButton *>(u"mindYouTubeFetch"_s);
        auto *add = pane.findChild<QPushButton *>(u"mindYouTubeAdd"_s);
        address->setText(u" \t "_s);
        QVERIFY(!fetch->isEnabled());
        // There is nothing to add until a transcript has been fetched.
        QVERIFY(add->isHidden());
        address->setText(u" https://youtu.be/v1 "_s);
        runTask(pane.fetchTranscript());
        QCOMPARE(m_rig->fake.requests("GET", u"/v1/mind/youtube/transcript"_s)
                     .first()
                     .query.queryItemValue(u"url"_s, QUrl::FullyDecoded),
            u"https://youtu.be/v1"_s);
        // Each segment becomes one line with its start time in front; 65.9 seconds is shown as
        // 1:05.
        QCOMPARE(pane.findChild<QPlainTextEdit *>(u"mindYouTubeTranscript"_s)->toPlainText(),
            u"[0:00] Hello\n[1:05] there"_s);
        QVERIFY(add->isVisible());
        // An answer lacking a member is an error; the preview stays.
        runTask(pane.fetchTranscript());
        QVERIFY(bindings.errorMessage().has_value());
        QCOMPARE(pane.segments().size(), 2);

        runTask(pane.addSource());
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        // The completion callback runs only after a successful add. The failed one also leaves the
        // segments in place for another attempt.
        QCOMPARE(completions, 0);
        QCOMPARE(pane.segments().size(), 2);
        // The kind of source follows the address at the time of adding: a YouTube link is sent as
        // youtube with its url, while words that are no link turn the add into a text source.
        address->setText(u"just some words"_s);
        runTask(pane.addSource());
        QCOMPARE(completions, 1);
        QCOMPARE(bindings.errorMessage(), std::nullopt);
        const QList<RecordedRequest> adds = m_rig->fake.requests("POST", u"/v1/mind/notebooks/n1/sources"_s);
        QCOMPARE(adds.first().jsonBody().value(u"type"_s).toString(), u"youtube"_s);
        QCOMPARE(adds.first().jsonBody().value(u"url"_s).toString(), u"https://youtu.be/v1"_s);
        // For a YouTube source the previewed transcript is not sent along; the request carries the
        // link.
        QVERIFY(!adds.first().body.contains("Hello"));
        QCOMPARE(adds.last().jsonBody().value(u"type"_s).toString(), u"text"_s);
        QCOMPARE(adds.last().jsonBody().value(u"title"_s).toString(), t(u"mind.untitledSource"));
    }

    // Badges by status in any case, the last run in local time, the timer only while shown.
    void watchedFoldersView()
    {
        // The records cover a status in capitals with a valid time, a mixed-case status with an
        // empty time, and an unknown status with a time that cannot be parsed. An unknown status
        // is shown as pending.
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/watches"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {watch(u"w1"_s, u"OK"_s, u"2026-12-19T10:15:00.250Z"_s),
                        watch(u"w2"_s, u"Degraded"_s, u""_s), watch(u"w3"_s, u"later"_s, u"yesterday"_s)}}}));
        MindIntegrationBindings bindings;
        MindWatchFolderView pane(u"n1"_s, bindings);
        pane.show();
        QTRY_COMPARE(pane.controller().folderWatches().size(), 3);
        QTRY_COMPARE(texts(pane, u"mindWatchStatus"_s),
            (QStringList {t(u"mind.watchFolder.statusOk"), t(u"mind.watchFolder.statusDegraded"),
                t(u"mind.watchFolder.statusPending")}));
        const QStringList facts = texts(pane, u"mindWatchFacts"_s);
        // The expected text comes from the same formatter, so the check holds in whatever time
        // zone the test runs.
        QVERIFY2(facts.at(0).contains(MindWatchFolderView::formatWatchDate(u"2026-12-19T10:15:00.250Z"_s)),
            qPrintable(facts.at(0)));
        // Takes the translated text before its first % placeholder, so the check finds a last-run
        // label whatever value follows it. An empty time must show no such label.
        QVERIFY(!facts.at(1).contains(t(u"mind.watchFolder.lastRun").section(u'%', 0, 0)));
        QVERIFY(facts.at(2).contains(u"yesterday"_s));
        QCOMPARE(MindWatchFolderView::formatWatchDate(u"2026-12-19T10:15:00Z"_s),
            MindWatchFolderView::formatWatchDate(u"2026-12-19T10:15:00.000Z"_s));
        // Text that cannot be parsed is shown as it came, like "yesterday" above, so a result that
        // differs from the input proves the stamp was really parsed.
        QVERIFY(MindWatchFolderView::formatWatchDate(u"2026-12-19T10:15:00Z"_s) != u"2026-12-19T10:15:00Z"_s);
        QTRY_VERIFY(pane.controller().syncTimer());
        // 300,000 ms is five minutes.
        QCOMPARE(pane.controller().syncTimer()->interval(), 300'000);
        pane.hide();
        // Checked without waiting: hiding the pane has to drop the timer at once.
        QVERIFY(!pane.controller().syncTimer());

        // A failed registration leaves the host's earlier error in place.
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/watches"_s,
            FakeResponse::json(500, QJsonObject {{u"error"_s, u"watch refused"_s}}));
        // Replaces the folder dialog, which would otherwise wait for a user, with a fixed path.
        pane.controller().setFolderChooser([]() -> QCoro::Task<std::optional<QString>> { co_return u"/tmp"_s; });
        bindings.setErrorMessage(u"earlier"_s);
        runTask(pane.registerFolder());
        QCOMPARE(bindings.errorMessage(), std::optional(u"earlier"_s));
        // With no earlier error in the way, the same failure is now reported. The single 500 route
        // answers both attempts.
        bindings.setErrorMessage(std::nullopt);
        runTask(pane.registerFolder());
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QVERIFY(!bindings.busy());
    }

    // The integrations group holds the new panes, which wait while the sheet is busy.
    void integrationsGroupHostsThePanes()
    {
        m_rig->library({u"n1"_s});
        MindWindowModel model(m_rig->stores());
        model.start();
        QTRY_VERIFY(!model.notebooks().isEmpty());
        model.selectNotebook(u"n1"_s);
        // Loading and selecting finish later, so both are awaited before the section is built on
        // the model.
        QTRY_COMPARE(model.selectedID(), std::optional(u"n1"_s));
        MindIntegrationsSection section(model);
        QVERIFY(section.watchedFoldersPane() && section.rssPane() && section.youTubePane());
        model.setBusy(true);
        // No wait here: the busy flag must reach the panes directly, before the event loop turns
        // again.
        QVERIFY(!section.rssPane()->isEnabled() && !section.youTubePane()->isEnabled());
        model.setBusy(false);
        QVERIFY(section.watchedFoldersPane()->isEnabled());
    }

    // The diff of a source opens over the window and, closed, leaves the model's flag down.
    void windowShowsTheDiffSheet()
    {
        auto view = openNotebookView(*m_rig, u"A"_s);
        QVERIFY(view);
        // The saved snapshot is the older side of the comparison, and the body served below is the
        // newer one.
        QVERIFY(m_rig->snapshots->save(u"A1"_s, u"before\nsame"_s));
        m_rig->fake.addRoute("GET", u"/v1/mind/sources/A1/body"_s,
            FakeResponse::json(200,
                QJsonObject {{u"source_id"_s, u"A1"_s}, {u"body"_s, u"after\nsame"_s}, {u"updated_at"_s, u"t"_s}}));
        MindWindowModel *model = view->model();
        runTask(model->showDiff(model->sources().first()));
        QTRY_VERIFY(view->sourceDiffSheet());
        // The sheet may have finished before this line: its result says so either way.
        QTRY_VERIFY(view->sourceDiffSheet()->result().has_value());
        // "before" removed, "after" added and "same" shared make three lines.
        QCOMPARE(view->sourceDiffSheet()->result()->lines.size(), 3);
        view->sourceDiffSheet()->reject();
        // Closing the sheet must both lower the model's flag and release the view's sheet. Either
        // left behind would disagree with the other.
        QTRY_VERIFY(!model->showSourceDiff());
        QTRY_VERIFY(!view->sourceDiffSheet());
    }

    void diffSheet()
    {
        QStringList lines;
        for (int i = 0; i < 50'000; ++i)
            lines.append(u"line %1"_s.arg(i));
        const QString before = lines.join(u'\n');
        lines[100] = u"changed"_s;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        MindSourceDiffView sheet({u"s1"_s, before, now.addDays(-1)}, {u"s1"_s, lines.join(u'\n'), now});
        sheet.show();
        // The comparison may end before the first turn of the event loop: the result tells.
        QTRY_VERIFY(sheet.result().has_value());
        auto *list = sheet.findChild<QListView *>(u"mindSourceDiffLines"_s);
        QCOMPARE(list->model()->rowCount(), 50'001);
        // The removed line comes before its replacement, so row 100 still holds the old text. Only
        // changed rows have a background, which row 0 confirms.
        QCOMPARE(list->model()->index(100, 0).data().toString(), u"line 100"_s);
        QVERIFY(list->model()->index(100, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!list->model()->index(0, 0).data(Qt::BackgroundRole).isValid());

        // A text of n newlines has n + 1 lines, so this one is clearly over the limit.
        MindSourceDiffView huge(
            {u"s1"_s, QString(MindSourceDiffEngine::kMaxLines + 5, u'\n'), now}, {u"s1"_s, u"a"_s, now});
        huge.show();
        // Even a refused comparison yields a result, which is what makes this wait end. The sheet
        // then hides the list and names the limit in its status text, with English digit grouping.
        QTRY_VERIFY(huge.result().has_value());
        QVERIFY(huge.findChild<QListView *>(u"mindSourceDiffLines"_s)->isHidden());
        QVERIFY(huge.findChild<QLabel *>(u"mindSourceDiffStatus"_s)->text().contains(u"200,000"_s));
    }
};

MURMELA_TEST_MAIN(TestMindIngestPanes)
#include "tst_mindingestpanes.moc"
