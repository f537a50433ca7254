// The watched folders, RSS and YouTube panes of the integrations group and the source diff sheet,
// for the Mind screenshots.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "base/UserDefaults.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/ingest/MindRSSMonitor.h"
#include "mind/ui/sources/MindRSSSubscribeView.h"
#include "mind/ui/sources/MindWatchFolderView.h"
#include "mind/ui/sources/MindYouTubeTranscriptView.h"
#include "mind/ui/sources/MindSourceDiffView.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TestCoro.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// A pane under the sheet's shared error line.
class IngestPaneHost final : public QWidget
{
public:
    // The scenes pass this same object to their pane, so an error the pane reports there turns up
    // in the host's label.
    MindIntegrationBindings bindings;

    IngestPaneHost()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        auto *error = new QLabel;
        error->setWordWrap(true);
        ScreenStyle::applyTone(error, ScreenStyle::Tone::Danger);
        error->hide();
        layout->addWidget(error);
        // The label is the connection's context object, so the slot goes away with it. The message
        // is read back from the bindings, and with none set the label is hidden and its text
        // emptied.
        QObject::connect(&bindings, &MindIntegrationBindings::changed, error, [this, error] {
            error->setVisible(bindings.errorMessage().has_value());
            error->setText(bindings.errorMessage().value_or(QString()));
        });
    }
    // The layout makes the pane a child of the host, and the stretch after it keeps it at the top.
    // The pointer comes back with its own type, so a scene can create, add and keep a pane in one
    // statement.
    template <typename Pane> Pane *add(Pane *pane)
    {
        static_cast<QVBoxLayout *>(layout())->addWidget(pane);
        static_cast<QVBoxLayout *>(layout())->addStretch(1);
        return pane;
    }
};

// Builds a daily folder watch of notebook n8. The folder becomes part of the target, so
// /home/ana/Documents/Scans gives folder:local:/home/ana/Documents/Scans.
QJsonObject watchRecord(const QString &id, const QString &folder, const QString &status, const QJsonValue &error = {})
{
    QJsonObject record {{u"id"_s, id}, {u"notebook_id"_s, u"n8"_s}, {u"watch_kind"_s, u"folder"_s},
        {u"target_uri"_s, u"folder:local:"_s + folder}, {u"cadence"_s, u"daily"_s}, {u"enabled"_s, true},
        {u"last_run_at"_s, u"2026-12-18T16:40:00Z"_s}, {u"last_status"_s, status}, {u"created_at"_s, u"t"_s},
        {u"updated_at"_s, u"t"_s}};
    // The default argument is a JSON null, not a string, so w1 and w3 below get no last_error key,
    // while w2 gets its sentence.
    if (error.isString())
        record.insert(u"last_error"_s, error);
    return record;
}

QJsonObject feedRecord(const QString &id, const QString &url, const QJsonValue &title)
{
    QJsonObject record {{u"id"_s, id}, {u"notebook_id"_s, u"n8"_s}, {u"feed_url"_s, url}, {u"enabled"_s, true},
        {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
    if (title.isString())
        record.insert(u"title"_s, title);
    return record;
}

// A wait that ended without its state, named on the standard error.
bool reached(bool done, const char *what)
{
    // The flag goes back unchanged, so a caller can fold it into its own result and still take the
    // picture.
    if (!done)
        qWarning("SCREENSHOT STATE NOT REACHED: %s", what);
    return done;
}

} // namespace

// Takes this group's pictures, one scene per block, so a scene's widgets are gone before the next
// begins. The &= on ok does not short-circuit: after a failed wait the later scenes still run, and
// the caller gets false at the end.
bool takeIngestScreenshots(FakeService &fake, const QString &home, const QString &folder)
{
    bool ok = true;
    {
        IngestPaneHost host;
        auto *pane = host.add(new MindWatchFolderView(u"n8"_s, host.bindings));
        host.resize(560, 240);
        host.show();
        fake.addRoute("GET", u"/v1/mind/notebooks/n8/watches"_s,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        ok &= reached(
            QTest::qWaitFor([&] { return pane->controller().notebookID().has_value(); }, 5000), "watches loading");
        // The wait above ends once the controller has its notebook id, which says nothing of the
        // list's answer, so the event loop gets some more time before the picture.
        QTest::qWait(200);
        ok &= saveScreenshot(host, folder, u"mind-integrations-watched-folders-empty"_s);
    }
    {
        // takeIntegrationsScreenshots fills this folder under the same home, and main calls it
        // earlier. In that order the folder holds real files when the watch is synced.
        const QString research = QDir(home).filePath(u"Documents/Research"_s);
        // Shown under a stable home; the first watch's folder is the sample one on disk.
        fake.setHandler("GET", u"/v1/mind/notebooks/n8/watches"_s, [](const RecordedRequest &) {
            return FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {watchRecord(u"w1"_s, u"/home/ana/Documents/Research"_s, u"ok"_s),
                        watchRecord(
                            u"w2"_s, u"/home/ana/Documents/Scans"_s, u"degraded"_s, u"2 files could not be read."_s),
                        watchRecord(u"w3"_s, u"/home/ana/Documents/Inbox"_s, QString())}}});
        });
        // Reports as many unchanged files as the request has entries and asks for none, so the
        // result fits whatever number of files the folder holds.
        fake.setHandler("POST", u"/v1/mind/watches/w1/folder-manifest"_s, [](const RecordedRequest &request) {
            return FakeResponse::json(200,
                QJsonObject {{u"watch_run_id"_s, u"r1"_s}, {u"manifest_hash"_s, u"h"_s}, {u"manifest_changed"_s, false},
                    {u"to_ingest"_s, QJsonArray {}}, {u"skipped_count"_s, 0},
                    {u"unchanged_count"_s, request.jsonBody().value(u"entries"_s).toArray().size()},
                    {u"watch"_s, watchRecord(u"w1"_s, u"/home/ana/Documents/Research"_s, u"ok"_s)}});
        });
        // Declared before the host, so that it outlives the controller it is given to. The
        // bookmark ties watch w1 to the folder on disk; w2 and w3 get none.
        UserDefaults defaults;
        FolderWatchBookmarkStore::store(u"w1"_s, research, &defaults);
        IngestPaneHost host;
        auto *pane = host.add(new MindWatchFolderView(u"n8"_s, host.bindings));
        pane->controller().setDefaults(&defaults);
        host.resize(620, 520);
        host.show();
        ok &= reached(
            QTest::qWaitFor([&] { return pane->controller().folderWatches().size() == 3; }, 5000), "three watches");
        // Runs the event loop until the sync's coroutine has finished. The first watch listed is
        // w1, the one with both a bookmark and a manifest route.
        QCoro::waitFor(pane->syncNow(pane->controller().folderWatches().first()));
        QApplication::processEvents();
        ok &= saveScreenshot(host, folder, u"mind-integrations-watched-folders"_s);
    }
    {
        fake.setHandler("GET", u"/v1/mind/rss"_s, [](const RecordedRequest &) {
            return FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {feedRecord(u"r1"_s, u"https://blog.example.com/feed.xml"_s, u"Engineering blog"_s),
                        feedRecord(u"r2"_s, u"https://news.example.org/rss"_s, {})}}});
        });
        fake.addRoute("POST", u"/v1/mind/rss/*"_s, FakeResponse::json(200, QJsonObject {{u"ingested"_s, 0}}));
        // Stands before the host, so it outlives the pane that is given its pointer. The stopAll
        // at the end of the block runs before either is destroyed.
        MindRSSMonitor monitor;
        IngestPaneHost host;
        auto *pane = host.add(new MindRSSSubscribeView(u"n8"_s, host.bindings, nullptr, &monitor));
        host.resize(560, 260);
        host.show();
        ok &= reached(QTest::qWaitFor([&] { return pane->notebookFeeds().size() == 2; }, 5000), "two feeds");
        QApplication::processEvents();
        ok &= saveScreenshot(host, folder, u"mind-integrations-rss"_s);
        monitor.stopAll();
    }
    {
        // The start times differ in form: zero, fractions such as 12.4 and 75.9, and 3725 seconds,
        // which is 1 h 2 min 5 s.
        fake.addRoute("GET", u"/v1/mind/youtube/transcript"_s,
            FakeResponse::json(200,
                QJsonObject {{u"video_id"_s, u"v1"_s}, {u"text"_s, u"…"_s},
                    {u"segments"_s,
                        QJsonArray {QJsonObject {{u"start_sec"_s, 0}, {u"text"_s, u"Welcome to the release review."_s}},
                            QJsonObject {{u"start_sec"_s, 12.4}, {u"text"_s, u"First, the sync changes we shipped."_s}},
                            QJsonObject {{u"start_sec"_s, 75.9}, {u"text"_s, u"Then offline search, due in June."_s}},
                            QJsonObject {{u"start_sec"_s, 3725}, {u"text"_s, u"Questions from the team."_s}}}}}));
        IngestPaneHost host;
        auto *pane = host.add(new MindYouTubeTranscriptView(u"n8"_s, host.bindings));
        pane->findChild<QLineEdit *>(u"mindYouTubeAddress"_s)->setText(u"https://www.youtube.com/watch?v=v1"_s);
        host.resize(560, 300);
        host.show();
        QCoro::waitFor(pane->fetchTranscript());
        QApplication::processEvents();
        ok &= saveScreenshot(host, folder, u"mind-integrations-youtube"_s);
    }
    {
        // A fixed time instead of the clock's, so the two versions carry the same dates in every
        // run: 17 and 19 December 2026.
        const QDateTime now = QDateTime::fromString(u"2026-12-19T09:30:00Z"_s, Qt::ISODate);
        const QString before = u"Release plan\n\nSync ships in March.\nSearch follows in June.\nOpen questions:\n"
                               u"- pricing\n- offline packs"_s;
        // Against the first text one line is reworded (ships, shipped), the pricing item is gone
        // and the vaults item is new; the other five lines are the same.
        const QString after = u"Release plan\n\nSync shipped in March.\nSearch follows in June.\nOpen questions:\n"
                              u"- offline packs\n- export to vaults"_s;
        MindSourceDiffView sheet({u"s1"_s, before, now.addDays(-2)}, {u"s1"_s, after, now});
        sheet.resize(560, 420);
        sheet.show();
        ok &= reached(QTest::qWaitFor([&] { return sheet.result().has_value(); }, 5000), "diff computed");
        QApplication::processEvents();
        ok &= saveScreenshot(sheet, folder, u"mind-source-diff"_s);
    }
    return ok;
}
