#include <QtTest>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ingest/MindRelatedSources.h"
#include "mind/ingest/MindScriptsLite.h"
#include "mind/ui/workspace/MindChatColumnPane.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindSourceRow.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/workspace/MindRelatedSourcesStrip.h"
#include "mind/ui/research/MindResearchWizard.h"
#include "mind/ui/workspace/MindScriptsLiteBanner.h"
#include "mind/ui/sources/MindUploadQueueStrip.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using Status = MindUploadQueueItem::Status;

using murmela::test::t;

QJsonObject withRun(QJsonObject source, const QString &recipe, const QString &at)
{
    source.insert(
        u"meta"_s, QJsonObject {{u"scripts_lite_last_run"_s, QJsonObject {{u"recipe"_s, recipe}, {u"at"_s, at}}}});
    return source;
}

// The children of that name still on screen: a redraw hides the ones it replaces before they go.
template <typename T> QList<T *> shown(QWidget &parent, const QString &name)
{
    QList<T *> found;
    for (T *child : parent.findChildren<T *>(name)) {
        if (child->isVisibleTo(&parent))
            found.append(child);
    }
    return found;
}

MindUploadQueueItem row(const QString &name, Status status, int progress, int attempt = 1)
{
    MindUploadQueueItem item;
    item.id = u"/tmp/"_s + name;
    item.filename = name;
    item.status = status;
    item.progress = progress;
    item.attempt = attempt;
    return item;
}

} // namespace

// The panes of the second ingest share, where the workspace places them, against the fake.
class TestMindIngestSecondViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<MindWindowRig> m_rig;
    std::unique_ptr<MindView> m_view;

    // Notebook "A" with the sources given, open in the window.
    bool open(const QJsonArray &sources)
    {
        m_rig->library({u"A"_s});
        QJsonObject detail = MindWindowRig::notebook(u"A"_s);
        detail.insert(u"sources"_s, sources);
        m_rig->fake.setHandler("GET", u"/v1/mind/notebooks/A"_s,
            [detail](const RecordedRequest &) { return FakeResponse::json(200, detail); });
        m_view = std::make_unique<MindView>(new MindWindowModel(m_rig->stores()));
        m_view->resize(1200, 800);
        m_view->show();
        MindWindowModel *model = m_view->model();
        if (!QTest::qWaitFor([&] { return model->notebooks().size() == 1; }, 5000))
            return false;
        model->selectNotebook(u"A"_s);
        return QTest::qWaitFor([&] { return model->sources().size() == sources.size() && !model->busy(); }, 5000);
    }

    MindNotebookWorkspacePane *workspace() const { return m_view->router()->workspace(); }

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        for (const QString &key : UserDefaults::shared().keys())
            UserDefaults::shared().remove(key);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
    }

    void cleanup()
    {
        m_view.reset();
        m_rig.reset();
    }

    // The workspace tells of the first source's recipe run along its bottom; a dismissal holds
    // for that run in a later window too, and a new run brings the banner back.
    void recipeBannerInTheWorkspace()
    {
        const QJsonArray sources {withRun(MindWindowRig::source(u"A"_s, u"A1"_s), u"after_ready_analyze"_s, u"T1"_s),
            withRun(MindWindowRig::source(u"A"_s, u"A2"_s), u"after_research_briefing"_s, u"T2"_s)};
        QVERIFY(open(sources));
        MindScriptsLiteBanner *banner = workspace()->scriptsLiteBanner();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->label()->text(), t(u"mind.scriptsLite.ranAnalyze"));
        QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
        QVERIFY(!banner->isVisible());
        QVERIFY(UserDefaults::shared().boolValue(u"mind-scripts-lite-dismiss:A1:after_ready_analyze:T1"_s));

        QList<MindClient::Source> list;
        for (const QJsonValue &value : sources)
            list.append(*json::decode<MindClient::Source>(value.toObject()));
        MindScriptsLiteBanner later;
        later.show();
        later.setSources(list);
        QVERIFY(!later.isVisible());
        list[0] = *json::decode<MindClient::Source>(
            withRun(MindWindowRig::source(u"A"_s, u"A1"_s), u"after_ready_analyze"_s, u"T9"_s));
        later.setSources(list);
        QVERIFY(later.isVisible());
    }

    // From the sources column the wizard opens in a sheet with the saved plan; a step's search
    // lists its results picked, and the ingest sends them, closes the sheet and reloads the notebook.
    void researchWizardFromTheSourcesColumn()
    {
        QVERIFY(open({MindWindowRig::source(u"A"_s, u"A1"_s)}));
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/A/research/plan"_s,
            FakeResponse::json(200,
                QJsonObject {{u"goal"_s, u"Saved goal"_s},
                    {u"steps"_s,
                        QJsonArray {QJsonObject {{u"id"_s, u"st1"_s}, {u"query"_s, u"first query"_s}},
                            QJsonObject {{u"id"_s, u"st2"_s}, {u"query"_s, u"second query"_s}}}}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/A/research"_s,
            FakeResponse::json(200,
                QJsonObject {{u"query"_s, u"second query"_s},
                    {u"results"_s,
                        QJsonArray {QJsonObject {{u"url"_s, u"https://x.example/a"_s}, {u"title"_s, u"Page A"_s}},
                            QJsonObject {{u"url"_s, u"https://x.example/b"_s}, {u"title"_s, u"Page B"_s}}}}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/A/research/ingest"_s,
            FakeResponse::json(200, QJsonObject {{u"count"_s, 1}, {u"sources"_s, QJsonArray {}}}));
        MindSourcesColumnPane *column = workspace()->sourcesColumn();
        column->findChild<QPushButton *>(u"mind-sources-research-wizard"_s)->click();
        MindResearchWizard *wizard = workspace()->researchWizard();
        QVERIFY(wizard);
        QTRY_VERIFY(wizard->model()->plan().has_value());
        QCOMPARE(wizard->goalField()->toPlainText(), u"Saved goal"_s);
        QTRY_COMPARE(shown<QPushButton>(*wizard, u"mind-research-step-search"_s).size(), 2);
        const auto marks = shown<QLabel>(*wizard, u"mind-research-step-mark"_s);
        QVERIFY(marks.at(0)->property("active").toBool());
        QVERIFY(!marks.at(1)->property("active").toBool());

        shown<QPushButton>(*wizard, u"mind-research-step-search"_s).at(1)->click();
        QTRY_COMPARE(shown<QCheckBox>(*wizard, u"mind-research-hit"_s).size(), 2);
        QVERIFY(shown<QLabel>(*wizard, u"mind-research-step-mark"_s).at(1)->property("active").toBool());
        const auto ticks = shown<QCheckBox>(*wizard, u"mind-research-hit"_s);
        QVERIFY(ticks.at(0)->isChecked() && ticks.at(1)->isChecked());
        ticks.at(0)->click();
        QVERIFY(wizard->ingestButton()->isEnabled());
        const int loads = m_rig->fake.count("GET", u"/v1/mind/notebooks/A"_s);
        QTest::mouseClick(wizard->ingestButton(), Qt::LeftButton);
        QTRY_VERIFY(!workspace()->researchWizard());
        const QJsonObject body
            = m_rig->fake.requests("POST", u"/v1/mind/notebooks/A/research/ingest"_s).value(0).jsonBody();
        QCOMPARE(body.value(u"urls"_s).toArray(), QJsonArray {u"https://x.example/b"_s});
        QTRY_VERIFY(m_rig->fake.count("GET", u"/v1/mind/notebooks/A"_s) > loads);
    }

    // A blank goal keeps the plan and coverage buttons off; the cancel button closes the sheet.
    void researchWizardGoalAndCancel()
    {
        QVERIFY(open({MindWindowRig::source(u"A"_s, u"A1"_s)}));
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/A/research/plan"_s, FakeResponse::json(404, QJsonObject {}));
        // From the chat, the question being typed is the first goal.
        m_view->model()->setChatInput(u" Which trains ship in spring? "_s);
        workspace()->chatColumn()->findChild<QPushButton *>(u"mind-research-wizard-open"_s)->click();
        MindResearchWizard *wizard = workspace()->researchWizard();
        QVERIFY(wizard);
        QTRY_COMPARE(m_rig->fake.count("GET", u"/v1/mind/notebooks/A/research/plan"_s), 1);
        QCOMPARE(wizard->goalField()->toPlainText(), u"Which trains ship in spring?"_s);
        wizard->goalField()->setPlainText(u"  \n "_s);
        QVERIFY(!wizard->planButton()->isEnabled());
        QVERIFY(!wizard->gapButton()->isEnabled());
        wizard->goalField()->setPlainText(u"What changed?"_s);
        QVERIFY(wizard->planButton()->isEnabled());
        wizard->findChild<QPushButton *>(u"mind-research-wizard-cancel"_s)->click();
        QTRY_VERIFY(!workspace()->researchWizard());
    }

    // Selecting a source shows its related sources below the list; clicking one selects it.
    void relatedSourcesOfTheSelectedSource()
    {
        QVERIFY(open({MindWindowRig::source(u"A"_s, u"A1"_s), MindWindowRig::source(u"A"_s, u"A2"_s)}));
        m_rig->fake.addRoute("GET", u"/v1/mind/sources/A1/related"_s,
            FakeResponse::json(200,
                QJsonObject {{u"source_id"_s, u"A1"_s},
                    {u"related"_s,
                        QJsonArray {QJsonObject {{u"source_id"_s, u"A2"_s}, {u"title"_s, u"The second source"_s},
                            {u"score"_s, 0.7}, {u"reason"_s, u"shared"_s}}}}}));
        m_rig->fake.addRoute("GET", u"/v1/mind/sources/A2/related"_s, FakeResponse::json(500, QJsonObject {}));
        MindSourcesColumnPane *column = workspace()->sourcesColumn();
        MindRelatedSourcesStrip *strip = column->relatedStrip();
        QVERIFY(!strip->isVisible());
        // A shown notebook's first sources fill their column on a turn after the reply.
        QTRY_COMPARE(column->rows().size(), 2);
        QTest::mouseClick(column->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY(strip->isVisible());
        QTRY_COMPARE(shown<QPushButton>(*strip, u"mind-related-source"_s).size(), 1);
        QCOMPARE(
            m_rig->fake.requests("GET", u"/v1/mind/sources/A1/related"_s).value(0).query.queryItemValue(u"limit"_s),
            u"6"_s);
        shown<QPushButton>(*strip, u"mind-related-source"_s).at(0)->click();
        QTRY_COMPARE(m_view->router()->state().selectedSourceID, std::optional(u"A2"_s));
        // The failed load of the second source keeps the titles shown before.
        QTRY_COMPARE(m_rig->fake.count("GET", u"/v1/mind/sources/A2/related"_s), 1);
        QTRY_VERIFY(!strip->model()->loading());
        // The rows are made again at the answer and shown at the next turn of the loop.
        QTRY_COMPARE(shown<QPushButton>(*strip, u"mind-related-source"_s).size(), 1);
    }

    // A source row's menu runs the quick actions on the service.
    void sourceRowQuickActions()
    {
        QVERIFY(open({MindWindowRig::source(u"A"_s, u"A1"_s)}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/A/actions"_s,
            FakeResponse::json(200, QJsonObject {{u"action"_s, u"translate"_s}}));
        // A shown notebook's first sources fill their column on a turn after the reply.
        QTRY_COMPARE(workspace()->sourcesColumn()->rows().size(), 1);
        MindSourceRow *row = workspace()->sourcesColumn()->rows().at(0);
        QAction *translate = row->actionsMenu()->findChild<QAction *>(u"mind-action-translate"_s);
        QVERIFY(translate);
        QVERIFY(row->actionsMenu()->findChild<QAction *>(u"mind-action-summarize"_s));
        QVERIFY(row->actionsMenu()->findChild<QAction *>(u"mind-action-eli5"_s));
        translate->trigger();
        QTRY_COMPARE(m_rig->fake.count("POST", u"/v1/mind/notebooks/A/actions"_s), 1);
        QCOMPARE(m_rig->fake.requests("POST", u"/v1/mind/notebooks/A/actions"_s).value(0).jsonBody(),
            (QJsonObject {{u"target_type"_s, u"source"_s}, {u"target_id"_s, u"A1"_s}, {u"action"_s, u"translate"_s}}));
    }

    // The strip shows each row's percentage by the rules, the retry count, the error under its
    // bar, and cancel only while a file is still active.
    void uploadStripRows()
    {
        MindUploadQueueStrip strip;
        strip.resize(420, 300);
        strip.setItems({row(u"a.pdf"_s, Status::done, 100), row(u"b.pdf"_s, Status::retrying, 30, 2),
            row(u"c.pdf"_s, Status::pending, 0)});
        strip.setCanCancel(true);
        strip.show();
        const auto percents = shown<QLabel>(strip, u"mind-upload-queue-percent"_s);
        QCOMPARE(percents.size(), 3);
        QCOMPARE(percents.at(1)->text(), u"30%"_s);
        QCOMPARE(shown<QLabel>(strip, u"mind-upload-queue-summary"_s).value(0)->text(), u"1 of 3 done · 43%"_s);
        QCOMPARE(shown<QLabel>(strip, u"mind-upload-queue-status"_s).value(0)->text(), u"Retrying, attempt 2 of 3"_s);
        QVERIFY(shown<QPushButton>(strip, u"mind-upload-queue-cancel"_s).size() == 1);

        MindUploadQueueItem failed = row(u"b.pdf"_s, Status::error, 40, 3);
        failed.error = u"HTTP 503"_s;
        strip.setItems({row(u"a.pdf"_s, Status::done, 100), failed, row(u"c.pdf"_s, Status::cancelled, 0)});
        // Rows added to a strip on screen show once the event loop has run.
        QCoreApplication::processEvents();
        QCOMPARE(shown<QLabel>(strip, u"mind-upload-queue-error"_s).size(), 1);
        QCOMPARE(shown<QLabel>(strip, u"mind-upload-queue-error"_s).value(0)->text(), u"HTTP 503"_s);
        QCOMPARE(shown<QLabel>(strip, u"mind-upload-queue-percent"_s).at(1)->text(), u"40%"_s);
        QVERIFY(shown<QPushButton>(strip, u"mind-upload-queue-cancel"_s).isEmpty());
    }
};

MURMELA_TEST_MAIN(TestMindIngestSecondViews)
#include "tst_mindingestsecondviews.moc"
