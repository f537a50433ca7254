/*
 * These tests drive the article analysis panel through its child widgets and coroutines, against
 * the fake service inside a window rig. Showing the panel reads the stored analysis with a GET,
 * and running it sends a POST; both feed the same state, which decides whether the analysis, a
 * progress bar or the empty state is visible. Replies can be held back and released in a chosen
 * order, which makes the busy state and the race between a read and a run repeatable. The last
 * test reaches the panel through a source row in the real notebook view.
 */
#include <QtTest>

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "foundation/ui/TextContrast.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindSourceRow.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/article/MindArticleAnalysisPanel.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"
#include "mind/ui/MindOpenNotebookView.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using Content = MindArticleAnalysisPanel::Content;

// The id in this path must match the one set in articleSource, or the panel asks for a route that
// no test registered.
const QString kAnalysisPath = u"/v1/mind/sources/s1/article-analysis"_s;

// Only the status varies, because it decides whether an analysis may be run; "ready" is the value
// that allows it.
MindClient::Source articleSource(const QString &status = u"ready"_s)
{
    MindClient::Source source;
    source.id = u"s1"_s;
    source.notebook_id = u"n1"_s;
    source.type = u"url"_s;
    source.title = u"How rivers shape valleys"_s;
    source.status = status;
    return source;
}

// The confidence of 0.876 is chosen to tell cutting from rounding. The second outline entry has no
// bullets, so decoding must accept an entry with a heading alone.
QJsonObject analysisJson(const QString &summary)
{
    return {{u"version"_s, 2}, {u"summary"_s, summary}, {u"engine"_s, u"deep-reader"_s}, {u"confidence"_s, 0.876},
        {u"outline"_s,
            QJsonArray {QJsonObject {{u"heading"_s, u"Erosion"_s}, {u"bullets"_s, QJsonArray {u"water"_s}}},
                QJsonObject {{u"heading"_s, u"Deposition"_s}}}},
        {u"claims"_s, QJsonArray {QJsonObject {{u"text"_s, u"Rivers cut"_s}}}}};
}

// isVisibleTo asks whether the child would be seen if the panel were shown, so this also works on
// a panel that was never shown. A child that does not exist counts as not shown.
bool shownHere(const MindArticleAnalysisPanel &panel, const char *name)
{
    const auto *child = panel.findChild<QWidget *>(QString::fromLatin1(name));
    return child && child->isVisibleTo(&panel);
}

// The content on screen is the one the state names, and only it.
void verifyContent(const MindArticleAnalysisPanel &panel, Content expected)
{
    // A failing QCOMPARE returns only from this helper. The failure is recorded, but the calling
    // test goes on to its next line.
    QCOMPARE(panel.content(), expected);
    QCOMPARE(shownHere(panel, "mind-article-analysis-scroll"), expected == Content::Analysis);
    QCOMPARE(shownHere(panel, "mind-article-analysis-progress"), expected == Content::Progress);
    QCOMPARE(shownHere(panel, "mind-article-analysis-empty"), expected == Content::Empty);
}

// Expects a label of that name to exist in the panel. The text is read whether or not the label is
// visible, so visibility needs its own check with shownHere.
QString shownText(const MindArticleAnalysisPanel &panel, const char *name)
{
    return panel.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

} // namespace

class TestMindArticleAnalysis : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;

private Q_SLOTS:
    void init()
    {
        // The expected texts, such as "Engine:", are written out in English, so the language has
        // to be fixed before a panel is built.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
    }

    // Panels are locals of the test functions and are gone by the time this runs, so the rig and
    // its service outlive them.
    void cleanup() { m_rig.reset(); }

    void openingShowsTheStoredAnalysis()
    {
        m_rig->fake.addRoute("GET", kAnalysisPath, FakeResponse::json(200, analysisJson(u"Valleys form slowly."_s)));
        MindArticleAnalysisPanel panel(articleSource(), {});
        // Building the panel loads nothing; the read starts when the panel is shown.
        verifyContent(panel, Content::Empty);
        panel.show();
        QTRY_VERIFY(panel.analysis().has_value());
        verifyContent(panel, Content::Analysis);
        QVERIFY(!panel.busy());
        // The percentage is cut, not rounded: 0.876 gives 87.6 and shows as 87%.
        QCOMPARE(shownText(panel, "mind-article-analysis-engine"), u"Engine: deep-reader \u00B7 87%"_s);
        QCOMPARE(shownText(panel, "mind-article-analysis-summary"), u"Valleys form slowly."_s);
        QVERIFY(shownHere(panel, "mind-article-analysis-outline-heading"));
        // The outline lists headings only, one per line; the bullet "water" under the first
        // heading does not appear.
        QCOMPARE(shownText(panel, "mind-article-analysis-outline"), u"\u2022 Erosion\n\u2022 Deposition"_s);
        QCOMPARE(shownText(panel, "mind-article-analysis-source"), u"How rivers shape valleys"_s);
        QVERIFY(!shownHere(panel, "mind-article-analysis-error"));
        QCOMPARE(panel.width(), 420);
        QVERIFY(panel.height() >= 280);
        // Opening the panel must read the stored analysis exactly once.
        QCOMPARE(m_rig->fake.count("GET", kAnalysisPath), 1);
    }

    void theEngineLineAndTheOutline_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("engineLine");
        QTest::addColumn<bool>("outline");
        // A missing confidence counts as zero and still shows, as 0%.
        QTest::newRow("no confidence, no outline")
            << QJsonObject {{u"summary"_s, u"S"_s}, {u"engine"_s, u"e"_s}} << u"Engine: e \u00B7 0%"_s << false;
        QTest::newRow("an empty outline") << QJsonObject {{u"summary"_s, u"S"_s}, {u"engine"_s, u"e"_s},
            {u"confidence"_s, 0.5}, {u"outline"_s, QJsonArray {}}}
                                          << u"Engine: e \u00B7 50%"_s << false;
        // A missing engine shows as a dash, and 0.999 stays at 99%, so a full 100% is not claimed
        // for anything less. One heading without bullets is enough for the outline to appear.
        QTest::newRow("no engine") << QJsonObject {{u"summary"_s, u"S"_s}, {u"confidence"_s, 0.999},
            {u"outline"_s, QJsonArray {QJsonObject {{u"heading"_s, u"H"_s}}}}}
                                   << u"Engine: \u2014 \u00B7 99%"_s << true;
        // Null must be treated like an outline that is absent or empty, not as a decoding failure.
        QTest::newRow("a null outline") << QJsonObject {{u"summary"_s, u"S"_s}, {u"engine"_s, u"e"_s},
            {u"outline"_s, QJsonValue::Null}}
                                        << u"Engine: e \u00B7 0%"_s << false;
    }

    void theEngineLineAndTheOutline()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, engineLine);
        QFETCH(bool, outline);
        m_rig->fake.addRoute("GET", kAnalysisPath, FakeResponse::json(200, record));
        MindArticleAnalysisPanel panel(articleSource(), {});
        panel.show();
        QTRY_VERIFY(panel.analysis().has_value());
        QCOMPARE(shownText(panel, "mind-article-analysis-engine"), engineLine);
        // Heading and text are hidden together, so an empty outline leaves no lone heading behind.
        QCOMPARE(shownHere(panel, "mind-article-analysis-outline-heading"), outline);
        QCOMPARE(shownHere(panel, "mind-article-analysis-outline"), outline);
    }

    void aFailedLoadLeavesTheEmptyStateWithoutAMessage_data()
    {
        QTest::addColumn<FakeResponse>("reply");
        // The four replies cover a missing record, a service failure, a success whose body does
        // not fit the record, and a connection with no reply at all. None may show an error,
        // because the user asked for nothing yet: the panel merely opened.
        QTest::newRow("none stored") << FakeResponse::json(404, QJsonObject {{u"error"_s, u"not analysed"_s}});
        QTest::newRow("service error") << FakeResponse::json(500, QJsonObject {});
        QTest::newRow("undecodable") << FakeResponse::raw(200, "{\"engine\":1}", "application/json");
        QTest::newRow("connection dropped") << FakeResponse::hungUp();
    }

    void aFailedLoadLeavesTheEmptyStateWithoutAMessage()
    {
        QFETCH(FakeResponse, reply);
        m_rig->fake.addRoute("GET", kAnalysisPath, reply);
        MindArticleAnalysisPanel panel(articleSource(), {});
        // Awaits the load itself instead of showing the panel and polling. Empty is also the
        // starting state, so a poll could succeed before the reply had arrived.
        runTask(panel.loadExisting());
        verifyContent(panel, Content::Empty);
        QCOMPARE(panel.errorMessage(), std::nullopt);
        // A failed read must not block the way out of the empty state, which is to run the
        // analysis.
        QVERIFY(panel.runButton()->isEnabled());
    }

    void aSourceNotReadyCannotBeRun_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("pending") << u"pending"_s;
        QTest::newRow("processing") << u"processing"_s;
        // The status is compared exactly, so "Ready" with a capital does not count as ready.
        QTest::newRow("Ready, another case") << u"Ready"_s;
    }

    void aSourceNotReadyCannotBeRun()
    {
        QFETCH(QString, status);
        MindArticleAnalysisPanel panel(articleSource(status), {});
        QVERIFY(!panel.runButton()->isEnabled());
        // Calls the run directly, past the disabled button, to show that the coroutine checks the
        // status by itself.
        runTask(panel.runAnalysis());
        QCOMPARE(m_rig->fake.count("POST", kAnalysisPath), 0);
    }

    void aRunWithoutAnAnalysisShowsProgressThenTheResult()
    {
        m_rig->fake.addRoute("GET", kAnalysisPath, FakeResponse::json(404, QJsonObject {}));
        m_rig->fake.addRoute("POST", kAnalysisPath, FakeResponse::json(200, analysisJson(u"Fresh."_s)));
        MindArticleAnalysisPanel panel(articleSource(), {});
        // The 404 has to be answered before replies are held. The panel then has no analysis,
        // which is the condition for showing progress during a run.
        runTask(panel.loadExisting());
        m_rig->fake.holdResponses();
        panel.show();
        panel.runButton()->click();
        QTRY_VERIFY(panel.busy());
        verifyContent(panel, Content::Progress);
        QVERIFY(!panel.runButton()->isEnabled());
        // The click returns before the request has reached the service, so the count is awaited
        // before the recorded body is read.
        QTRY_COMPARE(m_rig->fake.count("POST", kAnalysisPath), 1);
        // The run sends an empty JSON object, not an empty body.
        QCOMPARE(m_rig->fake.requests("POST", kAnalysisPath).constFirst().body, QByteArray("{}"));
        m_rig->fake.releaseHeld();
        QTRY_VERIFY(!panel.busy());
        verifyContent(panel, Content::Analysis);
        QCOMPARE(panel.analysis()->summary, u"Fresh."_s);
        QVERIFY(panel.runButton()->isEnabled());
    }

    void aFailedRunShowsItsTextAboveTheAnalysisShownBefore()
    {
        m_rig->fake.addRoute("GET", kAnalysisPath, FakeResponse::json(200, analysisJson(u"Stored."_s)));
        // Two replies are registered for the same path and used in turn: the first run gets the
        // 502, the second gets the fresh analysis.
        m_rig->fake.addRoute(
            "POST", kAnalysisPath, FakeResponse::json(502, QJsonObject {{u"error"_s, u"the reader is busy"_s}}));
        m_rig->fake.addRoute("POST", kAnalysisPath, FakeResponse::json(200, analysisJson(u"Again."_s)));
        MindArticleAnalysisPanel panel(articleSource(), {});
        panel.show();
        QTRY_VERIFY(panel.analysis().has_value());
        m_rig->fake.holdResponses();
        panel.runButton()->click();
        QTRY_VERIFY(panel.busy());
        // Busy with an analysis on screen: it stays, with no progress bar.
        verifyContent(panel, Content::Analysis);
        QVERIFY(!shownHere(panel, "mind-article-analysis-progress"));
        // The reply must be held before it can be released, so this waits for the request to
        // arrive.
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        m_rig->fake.releaseHeld();
        QTRY_VERIFY(!panel.busy());
        // The panel shows the translated general service text, not the service's own "the reader
        // is busy".
        QCOMPARE(panel.errorMessage(), std::optional<QString>(AppLanguageStore::shared().t(u"mind.error.service")));
        QVERIFY(shownHere(panel, "mind-article-analysis-error"));
        QCOMPARE(shownText(panel, "mind-article-analysis-error"), AppLanguageStore::shared().t(u"mind.error.service"));
        verifyContent(panel, Content::Analysis);
        // A failed run leaves the stored analysis in place, both on screen and in the panel's
        // state.
        QCOMPARE(panel.analysis()->summary, u"Stored."_s);
        // The next run clears the text as it starts.
        runTask(panel.runAnalysis());
        QCOMPARE(panel.errorMessage(), std::nullopt);
        QCOMPARE(panel.analysis()->summary, u"Again."_s);
    }

    // The stored analysis is read as the panel opens; a run started before that read answered
    // used to be overwritten by it, and a failed read wiped the fresh result.
    void aSlowReadDoesNotReplaceARunsResult()
    {
        // The read is made to fail, the harsher case: if its late answer were applied, it would
        // wipe the result and not merely replace it.
        m_rig->fake.addRoute("GET", kAnalysisPath, FakeResponse::json(500, QJsonObject {}));
        m_rig->fake.addRoute("POST", kAnalysisPath, FakeResponse::json(200, analysisJson(u"Fresh."_s)));
        m_rig->fake.holdResponses();
        MindArticleAnalysisPanel panel(articleSource(), {});
        panel.show();
        // Waiting for the read before clicking fixes the order of the held replies: the read is
        // number 0 and the run number 1.
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        panel.runButton()->click();
        QTRY_COMPARE(m_rig->fake.heldCount(), 2);
        // Releases from number 1 on, so the run is answered while the older read stays held.
        m_rig->fake.releaseHeldFrom(1);
        QTRY_VERIFY(!panel.busy());
        QCOMPARE(panel.analysis()->summary, u"Fresh."_s);
        // Now the stale read gets its answer, after the run has already finished.
        m_rig->fake.releaseHeld();
        // A read asked after the held one is answered after it: once it is, the old read has come.
        MindArticleAnalysisPanel probe(articleSource(), {});
        runTask(probe.loadExisting());
        QVERIFY(panel.analysis().has_value());
        QCOMPARE(panel.analysis()->summary, u"Fresh."_s);
    }

    void signedOutNothingHappens()
    {
        // Without a token both the load and the run end quietly: no request, no error text, and no
        // busy state left behind.
        m_rig->host.token.reset();
        MindArticleAnalysisPanel panel(articleSource(), {});
        runTask(panel.loadExisting());
        runTask(panel.runAnalysis());
        QCOMPARE(m_rig->fake.requests().size(), 0);
        verifyContent(panel, Content::Empty);
        QVERIFY(!panel.busy());
        QCOMPARE(panel.errorMessage(), std::nullopt);
    }

    void cancelAndEscapeClose()
    {
        // The callback only counts and does not close anything, so the panel stays open and both
        // ways of closing can be tried on it in turn.
        int closed = 0;
        MindArticleAnalysisPanel panel(articleSource(), [&] { ++closed; });
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.findChild<QPushButton *>(u"mind-article-analysis-cancel"_s)->click();
        QCOMPARE(closed, 1);
        panel.activateWindow();
        // Escape is sent to the focused button, not to the panel, to show that the key works from
        // inside a child widget too.
        panel.runButton()->setFocus();
        QTest::keyClick(panel.runButton(), Qt::Key_Escape);
        QCOMPARE(closed, 2);
    }

    // A ready source's row offers the analysis; it opens as a sheet over the column, whose cancel closes it.
    void theSourceRowOpensThePanelAsASheet()
    {
        // The rig names the source after its notebook with a "1" added, so notebook "n1" holds
        // source "n11" and the shared path for "s1" does not apply.
        m_rig->fake.addRoute("GET", u"/v1/mind/sources/n11/article-analysis"_s,
            FakeResponse::json(200, analysisJson(u"From the row."_s)));
        const auto view = openNotebookView(*m_rig, u"n1"_s);
        QVERIFY(view);
        MindSourcesColumnPane *column = view->router()->workspace()->sourcesColumn();
        // The rows may appear later than the loaded sources, so their count is awaited before the
        // first one is used.
        QTRY_COMPARE(column->rows().size(), 1);
        QAction *analyse = nullptr;
        // The action is looked up by object name, which does not depend on the language or on its
        // place in the menu.
        for (QAction *action : column->rows().constFirst()->actionsMenu()->actions()) {
            if (action->objectName() == u"mind-source-action-analysis"_s)
                analyse = action;
        }
        QVERIFY(analyse);
        analyse->trigger();
        MindArticleAnalysisPanel *panel = column->articleAnalysisPanel();
        QVERIFY(panel);
        QCOMPARE(panel->source().id, u"n11"_s);
        QTRY_VERIFY(panel->analysis().has_value());
        QCOMPARE(panel->analysis()->summary, u"From the row."_s);
        // A QPointer turns null when the dialog is deleted, so the wait below can see the sheet
        // really go away and not merely hide.
        QPointer<QDialog> sheet = column->findChild<QDialog *>(u"mindArticleAnalysisSheet"_s);
        QVERIFY(sheet && sheet->isVisible());
        // The sheet wears the Mind window's chrome, and its texts read on it.
        QCOMPARE(sheet->palette().color(QPalette::Window), view->palette().color(QPalette::Window));
        QVERIFY(TextContrast::below(*sheet).isEmpty());
        panel->findChild<QPushButton *>(u"mind-article-analysis-cancel"_s)->click();
        QTRY_VERIFY(!sheet);
        // The column must also drop its own pointer to the panel once the sheet is gone.
        QCOMPARE(column->articleAnalysisPanel(), nullptr);
    }
};

// This suite shows real widgets and sends key events, so it needs the GUI main rather than a
// guiless one.
MURMELA_TEST_MAIN(TestMindArticleAnalysis)
#include "tst_mindarticleanalysis.moc"
