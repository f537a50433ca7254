// The research wizard, the recipe banner, the related sources strip, the upload queue strip and
// a source's quick actions, for the Mind screenshots.
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "base/UserDefaults.h"
#include "mind/ingest/MindRelatedSources.h"
#include "mind/ingest/MindScriptsLite.h"
#include "mind/ui/workspace/MindSourceRow.h"
#include "mind/ui/workspace/MindRelatedSourcesStrip.h"
#include "mind/ui/research/MindResearchWizard.h"
#include "mind/ui/workspace/MindScriptsLiteBanner.h"
#include "mind/ui/sources/MindSheetStyle.h"
#include "mind/ui/sources/MindUploadQueueStrip.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// A ready web source of notebook r1. The meta key is left out when there is nothing to put in it,
// as for the row of the last scene.
QJsonObject sampleSource(const QString &id, const QString &title, const QJsonObject &meta = {})
{
    QJsonObject source {{u"id"_s, id}, {u"notebook_id"_s, u"r1"_s}, {u"type"_s, u"url"_s}, {u"title"_s, title},
        {u"status"_s, u"ready"_s}, {u"created_at"_s, u"2026-12-19T09:00:00Z"_s},
        {u"updated_at"_s, u"2026-12-19T09:00:00Z"_s}};
    if (!meta.isEmpty())
        source.insert(u"meta"_s, meta);
    return source;
}

// The path made from the name serves as the id, so two items of one queue need different names.
// The error text is not set here; the failed item gets its own afterwards.
MindUploadQueueItem queueItem(const QString &name, MindUploadQueueItem::Status status, int progress, int attempt = 1)
{
    MindUploadQueueItem item;
    item.id = u"/home/user/"_s + name;
    item.filename = name;
    item.status = status;
    item.progress = progress;
    item.attempt = attempt;
    return item;
}

// A widget as a pane shows it: on the window's background, with a margin.
class PaneFrame final : public QWidget
{
public:
    // The width is fixed and the height left free, so wrapped text decides how tall the frame
    // gets. The layout makes the content a child of the frame, which then deletes it: the callers
    // pass widgets made with new.
    explicit PaneFrame(QWidget *content, int width)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
        setFixedWidth(width);
    }
};

} // namespace

bool takeIngestSecondScreenshots(FakeService &fake, const QString &folder)
{
    bool ok = true;
    // The second step comes without a rationale, so the plan holds a step of both kinds.
    const QJsonArray steps {QJsonObject {{u"id"_s, u"st1"_s}, {u"query"_s, u"release train cadence 2027"_s},
                                {u"rationale"_s, u"How often the trains leave"_s}},
        QJsonObject {{u"id"_s, u"st2"_s}, {u"query"_s, u"nightly build adoption"_s}}};
    fake.addRoute("GET", u"/v1/mind/notebooks/r1/research/plan"_s,
        FakeResponse::json(200,
            QJsonObject {{u"goal"_s, u"How do other teams plan their release trains?"_s},
                {u"summary"_s, u"Two searches cover the cadence and the nightly builds."_s}, {u"steps"_s, steps}}));
    fake.addRoute("POST", u"/v1/mind/notebooks/r1/research"_s,
        FakeResponse::json(200,
            QJsonObject {{u"query"_s, u"release train cadence 2027"_s},
                {u"results"_s,
                    QJsonArray {QJsonObject {{u"url"_s, u"https://example.org/trains"_s},
                                    {u"title"_s, u"Release trains at scale: six weeks, every time"_s}},
                        QJsonObject {{u"url"_s, u"https://example.org/cadence"_s},
                            {u"title"_s, u"Choosing a cadence for desktop releases"_s}}}}}));
    fake.addRoute("POST", u"/v1/mind/notebooks/r1/research/coverage-gap"_s,
        FakeResponse::json(200,
            QJsonObject {{u"detected"_s, true}, {u"goal"_s, u"g"_s},
                {u"suggestions"_s, QJsonArray {u"hotfix policy between trains"_s}}}));
    // Three related sources with falling scores; the last title is far longer than one line of the
    // strip's 320 pixel frame.
    fake.addRoute("GET", u"/v1/mind/sources/rs1/related"_s,
        FakeResponse::json(200,
            QJsonObject {{u"source_id"_s, u"rs1"_s},
                {u"related"_s,
                    QJsonArray {QJsonObject {{u"source_id"_s, u"rs2"_s}, {u"title"_s, u"Roadmap 2027"_s},
                                    {u"score"_s, 0.8}, {u"reason"_s, u"r"_s}},
                        QJsonObject {{u"source_id"_s, u"rs3"_s}, {u"title"_s, u"Nightly channel notes"_s},
                            {u"score"_s, 0.6}, {u"reason"_s, u"r"_s}},
                        QJsonObject {{u"source_id"_s, u"rs4"_s},
                            {u"title"_s,
                                u"A rather long title of a meeting transcript about the spring release and its many "
                                u"follow-ups"_s},
                            {u"score"_s, 0.4}, {u"reason"_s, u"r"_s}}}}}));
    {
        MindResearchWizardModel::Host host;
        host.notebookID = u"r1"_s;
        host.onClose = [] {};
        MindResearchWizard wizard(host);
        wizard.resize(560, 640);
        wizard.show();
        ok &= QTest::qWaitFor([&] { return wizard.model()->plan().has_value(); }, 5000);
        QTest::qWait(50);
        ok &= saveScreenshot(wizard, folder, u"mind-research-wizard"_s);
        // QCoro starts a task at once, so the search is already on its way here. The task is kept
        // but not awaited: the wait below runs the event loop and watches the model for the two
        // hits of the fake answer.
        QCoro::Task<void> searching = wizard.model()->runSearch(u"release train cadence 2027"_s, u"st1"_s);
        ok &= QTest::qWaitFor([&] { return wizard.model()->hits().size() == 2; }, 5000);
        QCoro::Task<void> checking = wizard.model()->runGap();
        // The gap alone is not enough: the wait also asks for an idle model, so that the picture
        // does not catch the wizard at work.
        ok &= QTest::qWaitFor([&] { return wizard.model()->gap().has_value() && !wizard.model()->busy(); }, 5000);
        QTest::qWait(50);
        // The hits and the suggestion change the height the content needs, and the window keeps
        // the size given above until told otherwise.
        wizard.adjustSize();
        ok &= saveScreenshot(wizard, folder, u"mind-research-wizard-results"_s);
    }
    {
        // The key is made of the source id, the recipe and the time of its run, the same three
        // given to the banner below. A dismissal kept in the shared defaults from before would
        // keep the banner away.
        UserDefaults::shared().remove(u"mind-scripts-lite-dismiss:rs1:after_ready_analyze:2026-12-19T09:10:00Z"_s);
        auto *banner = new MindScriptsLiteBanner;
        // The decoded value is dereferenced at once, so sampleSource has to hold whatever decoding
        // a Source requires.
        banner->setSources({*json::decode<MindClient::Source>(sampleSource(u"rs1"_s, u"Roadmap"_s,
            QJsonObject {{u"scripts_lite_last_run"_s,
                QJsonObject {{u"recipe"_s, u"after_ready_analyze"_s}, {u"at"_s, u"2026-12-19T09:10:00Z"_s}}}}))});
        PaneFrame frame(banner, 720);
        frame.show();
        QTest::qWait(50);
        // The wrapped line's height at the frame's width, as a layout gives it.
        frame.setFixedHeight(frame.layout()->heightForWidth(frame.width()));
        ok &= saveScreenshot(frame, folder, u"mind-recipe-banner"_s);
    }
    {
        auto *strip = new MindRelatedSourcesStrip({});
        PaneFrame frame(strip, 320);
        frame.show();
        // The id has to be the one in the related route above, rs1, and the base the fake's own
        // address.
        strip->setSource(fake.baseUrl(u"/v1/"_s).toString(), u"token"_s, u"rs1"_s);
        ok &= QTest::qWaitFor([&] { return !strip->model()->loading(); }, 5000);
        QTest::qWait(50);
        frame.adjustSize();
        ok &= saveScreenshot(frame, folder, u"mind-related-sources"_s);
    }
    {
        // The add-sources sheet is always dark, and so is the strip it holds.
        MindUploadQueueStrip strip;
        // Built apart from the others because it needs an error text as well; it stands at 40
        // percent on its third attempt.
        MindUploadQueueItem failed = queueItem(u"Scan.tiff"_s, MindUploadQueueItem::Status::error, 40, 3);
        failed.error = u"Scan.tiff is larger than 200 MB."_s;
        // One item for each of five states, the retrying one on its second attempt.
        strip.setItems({queueItem(u"Budget.xlsx"_s, MindUploadQueueItem::Status::done, 100),
            queueItem(u"Lecture.mp3"_s, MindUploadQueueItem::Status::processing, 60),
            queueItem(u"Timeline.pdf"_s, MindUploadQueueItem::Status::retrying, 30, 2), failed,
            queueItem(u"Notes.md"_s, MindUploadQueueItem::Status::pending, 0)});
        strip.setCanCancel(true);
        QWidget sheet;
        MindSheetStyle::applyDarkAppearance(&sheet);
        auto *layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(&strip);
        sheet.setFixedWidth(520);
        sheet.show();
        // The bars slide to their percentages.
        QTest::qWait(600);
        ok &= saveScreenshot(sheet, folder, u"mind-upload-queue-strip"_s);
        // The sheet was declared after the strip, so it is destroyed first and would delete its
        // children, the strip among them, though that lives on the stack. Taking the strip out of
        // the layout and clearing its parent prevents this.
        layout->removeWidget(&strip);
        strip.setParent(nullptr);
    }
    {
        MindSourceRow row(*json::decode<MindClient::Source>(sampleSource(u"rs1"_s, u"Release trains at scale"_s)),
            u"r1"_s, {}, false);
        row.show();
        QMenu *menu = row.actionsMenu();
        // popup returns at once, where exec would wait for a choice and block the run.
        menu->popup(row.mapToGlobal(QPoint(0, 0)));
        QTest::qWait(100);
        ok &= saveScreenshot(*menu, folder, u"mind-source-quick-actions"_s);
        menu->hide();
    }
    return ok;
}
