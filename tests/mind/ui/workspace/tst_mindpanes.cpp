/*
 * Drives the panes of a notebook window in two ways: through a whole window opened over a fake
 * service, and piece by piece, on rows, columns and plain functions fed with hand-made records.
 * OpenNotebook carries the first way: it registers the replies, builds model and view and opens
 * notebook A; a test then acts through the model or a widget found by its object name, and reads
 * back widgets, model state and the requests the fake has counted. Redraws and replies land on
 * later turns of the event loop, so checks on them poll, while plain checks state what must hold
 * at once. Language, appearance and look are process-wide: the first is set before the tests, the
 * others are put back by the test that changes them.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>

#include "base/Coro.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/config/AppLanguage.h"
#include "mind/library/MindNotebookKeychain.h"
#include "mind/style/MindEnvironmentLook.h"
#include "mind/ui/workspace/MindChatColumnPane.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/library/MindGlobalSearch.h"
#include "mind/ui/library/MindLibraryGridView.h"
#include "mind/ui/library/MindNotebookACLView.h"
#include "mind/ui/library/MindNotebookPasswordView.h"
#include "mind/ui/library/MindLibraryHomePane.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindPaneLayoutPreferences.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/workspace/MindSourceRow.h"
#include "mind/highlights/MindHighlights.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/highlights/MindHighlightsSection.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/sources/MindAddSourcesSheet.h"
#include "mind/ui/studio/MindStudioView.h"
#include "mind/window/MindWindowModel.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/FakeSecretBackend.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The title follows from the id, so "A" gives "Notebook A". Left out, the role stays an empty
// optional, which is a case of its own for the cover rules and differs from a role that is an
// empty string.
MindClient::Notebook notebook(const QString &id, std::optional<QString> role = {})
{
    MindClient::Notebook record;
    record.id = id;
    record.title = u"Notebook "_s + id;
    record.my_role = std::move(role);
    return record;
}

// Makes a decoded record with no JSON between, for rows and functions tested without a window;
// sourceJson is the counterpart for what the service replies. The notebook is fixed to "A". An
// empty title is replaced by the id, so a caller that needs an untitled source has to clear the
// title afterwards.
MindClient::Source source(const QString &id, const QString &type, const QString &status, const QString &title = {})
{
    MindClient::Source record;
    record.id = id;
    record.notebook_id = u"A"_s;
    record.type = type;
    record.status = status;
    record.title = title.isEmpty() ? id : title;
    return record;
}

// A window model over the rig, its library loaded and notebook A open with `sources`.
struct OpenNotebook
{
    // Declared first so that it is destroyed last: members go in reverse order, and the view has
    // to be gone before the stores and the fake service it works with.
    MindWindowRig rig;
    // Null until open() has started the rig and built it. It is handed to the view there and not
    // deleted here, so tests use it while the view lives.
    MindWindowModel *model = nullptr;
    std::unique_ptr<MindView> view;

    // Gives false at the first step that fails or takes longer than five seconds, so call it
    // inside QVERIFY. `sources` and `chat` go to notebook A; B is there to switch to. A test that
    // needs a reply held, or a handler of its own, while the notebook opens has to set that up
    // before this call, because the requests go out during it.
    bool open(const QJsonArray &sources, const QJsonArray &chat = {}, bool lockB = false)
    {
        if (!rig.start())
            return false;
        QJsonObject detail = MindWindowRig::notebook(u"A"_s);
        detail.insert(u"sources"_s, sources);
        rig.fake.addRoute("GET", u"/v1/mind/notebooks"_s,
            FakeResponse::json(200,
                QJsonObject {
                    {u"items"_s, QJsonArray {MindWindowRig::notebook(u"A"_s), MindWindowRig::notebook(u"B"_s)}}}));
        // Each notebook gets its own detail, chat, lock and artifacts replies. B has no sources
        // and no messages whatever the caller passes, so a switch to it shows an empty notebook,
        // and its lock is the one `lockB` closes; A stays open in either case.
        for (const QString &id : {u"A"_s, u"B"_s}) {
            QJsonObject record = MindWindowRig::notebook(id);
            record.insert(u"sources"_s, id == u"A"_s ? sources : QJsonArray {});
            rig.fake.addRoute("GET", u"/v1/mind/notebooks/"_s + id, FakeResponse::json(200, record));
            rig.fake.addRoute("GET", u"/v1/mind/notebooks/"_s + id + u"/chat"_s,
                FakeResponse::json(200, QJsonObject {{u"items"_s, id == u"A"_s ? chat : QJsonArray {}}}));
            rig.fake.addRoute("GET", u"/v1/mind/notebooks/"_s + id + u"/lock"_s,
                FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, id}, {u"locked"_s, lockB && id == u"B"_s}}));
            // The studio column lists the notebook's artifacts.
            rig.fake.addRoute("GET", u"/v1/mind/notebooks/"_s + id + u"/artifacts"_s,
                FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        }
        model = new MindWindowModel(rig.stores());
        view = std::make_unique<MindView>(model);
        view->resize(1200, 700);
        view->show();
        // The list has to be in before a notebook is selected: the router looks the selected id up
        // among the listed notebooks, and an id it does not find there leads to the library home.
        if (!QTest::qWaitFor([&] { return !model->loading() && model->notebooks().size() == 2; }, 5000))
            return false;
        model->selectNotebook(u"A"_s);
        // An empty notebook looks loaded at once; the offline pack is asked for in the turn that
        // takes in what the detail and the chat brought.
        return QTest::qWaitFor(
            [&] {
                return model->sources().size() == sources.size() && !model->busy()
                    && rig.fake.count("GET", u"/v1/mind/notebooks/A/offline-pack"_s) >= 1;
            },
            5000);
    }

    // Goes through the view at each call, so it needs a successful open() before it.
    MindNotebookWorkspacePane *workspace() const { return view->router()->workspace(); }
};

// The children of that name still on screen: a redraw hides the ones it replaces before they go.
template <typename T> QList<T *> shown(QWidget &parent, const QString &name)
{
    QList<T *> found;
    for (T *child : parent.findChildren<T *>(name)) {
        // isVisibleTo asks whether the child would show if the parent did, so this also works for
        // a pane that is not on screen itself. findChildren alone would still return the replaced
        // widgets until they are deleted, and counts taken after a redraw would come out too high.
        if (child->isVisibleTo(&parent))
            found.append(child);
    }
    return found;
}

// The reply form of a source in notebook A. Without a title the one the rig gives the record stays
// in place.
QJsonObject sourceJson(const QString &id, const QString &status, const QString &title = {})
{
    QJsonObject record = MindWindowRig::source(u"A"_s, id, status);
    if (!title.isEmpty())
        record.insert(u"title"_s, title);
    return record;
}

// Ready sources "s0", "s1", ... titled "Source 0", "Source 1", ...
QJsonArray numberedSources(int count)
{
    QJsonArray sources;
    // Counts from 0, so 150 sources end at "s149" and the number in an id is also the row's index.
    // The list tests lean on this when they look for "s137" at row 137.
    for (int i = 0; i < count; ++i)
        sources.append(sourceJson(u"s%1"_s.arg(i), u"ready"_s, u"Source %1"_s.arg(i)));
    return sources;
}

// Sends the composer's text to notebook "A" without the automatic research; true once answered.
bool sendAndWait(MindWindowModel *model)
{
    // Shared: a send that outlives a timed-out wait still has its flag.
    auto done = std::make_shared<bool>(false);
    // Model and flag are parameters of the coroutine and not captures: parameters are copied into
    // its frame, while captures would sit in the lambda object, a temporary that is gone once this
    // statement ends, possibly with the send still suspended.
    detach(
        [](MindWindowModel *model, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
            // No text is passed along: the message is what setChatInput() put in the composer, so
            // callers set that first.
            co_await model->sendChat(u"A"_s, std::nullopt, true);
            *finished = true;
        }(model, done),
        u"test send"_s);
    // False means no answer within five seconds. The send may then still be running, which is why
    // the flag is held by both sides.
    return QTest::qWaitFor([&] { return *done; }, 5000);
}

// Counts the events of one type its watched objects get.
class EventCounter final : public QObject
{
public:
    // The number belongs to the caller, who can set it back to zero between two phases of a test.
    // It has to outlast the time the filter is installed.
    EventCounter(QEvent::Type type, int *count)
        : m_type(type)
        , m_count(count)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        // False passes the event on to its widget. True would swallow it, and the resize or style
        // change being counted would no longer take effect.
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

} // namespace

// QtTest runs the private slots one after another on a single object. The class has no fields, so
// whatever passes from one test to the next is process-wide state. A slot whose name ends in
// `_data` fills a table, and the slot of the same name without the ending runs once for each row
// of it.
class TestMindPanes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Many checks compare shown words such as "Failed", "Waiting" or "1 chunks", so the language
    // is fixed before the first test runs.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // Ids are compared as they stand: neither "a" nor "A " finds "A". With A, B, B listed and B
    // selected the answer is 1, the first of the two, so a list that repeats an id still opens one
    // definite notebook.
    void theRouterOpensTheFirstListedNotebookOfTheSelectedID_data()
    {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("expected"); // -1: the library home

        QTest::newRow("nothing selected") << std::optional<QString>() << QStringList {u"A"_s} << -1;
        QTest::newRow("an id not listed") << std::optional<QString>(u"Z"_s) << QStringList {u"A"_s, u"B"_s} << -1;
        QTest::newRow("an empty list") << std::optional<QString>(u"A"_s) << QStringList {} << -1;
        QTest::newRow("listed") << std::optional<QString>(u"B"_s) << QStringList {u"A"_s, u"B"_s} << 1;
        QTest::newRow("duplicate ids: the first")
            << std::optional<QString>(u"B"_s) << QStringList {u"A"_s, u"B"_s, u"B"_s} << 1;
        QTest::newRow("no case folding") << std::optional<QString>(u"a"_s) << QStringList {u"A"_s} << -1;
        QTest::newRow("no trimming") << std::optional<QString>(u"A "_s) << QStringList {u"A"_s} << -1;
    }

    void theRouterOpensTheFirstListedNotebookOfTheSelectedID()
    {
        QFETCH(std::optional<QString>, selected);
        QFETCH(QStringList, ids);
        QFETCH(int, expected);
        QList<MindClient::Notebook> notebooks;
        for (const QString &id : ids)
            notebooks.append(notebook(id));
        // A function of the selection and the list alone, so no window is needed. It gives an
        // index into the list passed in, or nothing; the latter becomes -1 here, a value no index
        // can have.
        const auto match = MindDetailPaneRouter::matchingNotebook(selected, notebooks);
        QCOMPARE(match ? int(*match) : -1, expected);
    }

    void whileTheListLoadsASelectedListedNotebookKeepsItsWorkspace()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        QCOMPARE(open.view->router()->currentPane(), MindDetailPaneRouter::Pane::Workspace);
        // A reload in flight raises loading; the open notebook stays on screen.
        detach(open.model->reload(), u"test reload"_s);
        // No turn of the event loop lies between the start of the reload and this check, so the
        // reload has to raise the flag before it first suspends. Otherwise the router would be
        // refreshed below in the ordinary state and the test would show nothing.
        QVERIFY(open.model->loading());
        open.view->router()->refresh();
        QCOMPARE(open.view->router()->currentPane(), MindDetailPaneRouter::Pane::Workspace);
        // Lets the detached reload end while the window it works on is still there.
        QTRY_VERIFY(!open.model->loading());
    }

    // The three middle columns say what may be seen: the chrome above, the sources on the left,
    // the studio on the right. Focus takes away just the sources; presentation takes away all
    // three, and wins when both flags are set.
    void theWorkspaceShowsTheColumnsOfItsLayoutMode_data()
    {
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("presentation");
        QTest::addColumn<bool>("chrome");
        QTest::addColumn<bool>("sources");
        QTest::addColumn<bool>("studio");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("grid") << false << false << true << true << true << u"mind-workspace-grid"_s;
        QTest::newRow("focus") << true << false << true << false << true << u"mind-workspace-focus"_s;
        QTest::newRow("presentation") << false << true << false << false << false << u"mind-workspace-presentation"_s;
        QTest::newRow("presentation over focus")
            << true << true << false << false << false << u"mind-workspace-presentation"_s;
    }

    void theWorkspaceShowsTheColumnsOfItsLayoutMode()
    {
        QFETCH(bool, focus);
        QFETCH(bool, presentation);
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        MindPaneState &state = open.view->router()->state();
        // The flags are plain fields of the state that the router shares out, so setting them
        // draws nothing. The refresh() below brings them to the screen.
        state.focusMode = focus;
        state.presentationMode = presentation;
        open.view->router()->refresh();
        MindNotebookWorkspacePane *workspace = open.workspace();
        QTEST(workspace->findChild<QWidget *>(u"mind-workspace-chrome"_s)->isVisible(), "chrome");
        // The columns are reached by their place in the splitter: 0 is the sources and 2 the
        // studio. The one between them has no column in the table, because it has to show in every
        // mode.
        QSplitter *split = workspace->split();
        QTEST(split->widget(0)->isVisible(), "sources");
        QVERIFY(split->widget(1)->isVisible());
        QTEST(split->widget(2)->isVisible(), "studio");
        QTEST(split->property("mode").toString(), "identifier");
    }

    void busyDisablesTheSourcesActionsButNotTheModeSwitchOrTheRows()
    {
        OpenNotebook open;
        // The source is a failed one so that its row carries a retry button; the row of a ready
        // source has none to check.
        QVERIFY(open.open({sourceJson(u"s1"_s, u"failed"_s)}));
        MindSourcesColumnPane *column = open.workspace()->sourcesColumn();
        open.model->setBusy(true);
        QVERIFY(!shown<QPushButton>(*column, u"mind-sources-add-cta"_s).constFirst()->isEnabled());
        QVERIFY(!column->findChild<QPushButton *>(u"mind-sources-research-wizard"_s)->isEnabled());
        QVERIFY(!column->findChild<QPushButton *>(u"mindUploadFiles"_s)->isEnabled());
        QVERIFY(column->findChild<QToolButton *>(u"mind-sources-column-mode"_s)->isEnabled());
        // The rows fill in on a later turn than the reply, hence the wait. The window is still
        // busy here, so the check below shows that a row's retry stays usable meanwhile.
        QTRY_COMPARE(column->rows().size(), 1);
        QVERIFY(column->rows().constFirst()->findChild<QPushButton *>(u"mind-source-retry"_s)->isEnabled());
        open.model->setBusy(false);
        QVERIFY(column->findChild<QPushButton *>(u"mindUploadFiles"_s)->isEnabled());
    }

    void theOfflineCopyShowsItsBannerAndRefusesChanges()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        // Lets the load that opened the notebook finish first, chat included, so that the failing
        // load below is the one that decides what the window shows.
        QTRY_VERIFY(open.rig.fake.count("GET", u"/v1/mind/notebooks/A/chat"_s) >= 1 && !open.model->busy());
        // The saved copy holds one source, "k1", where the service gave "s1". It has to be in the
        // cache before the connection fails, since the offline view is what this test expects the
        // failed load to fall back to.
        open.rig.cache->save(u"A"_s, {source(u"k1"_s, u"pdf"_s, u"ready"_s)}, {});
        // The connection is dropped with no status at all, as when the service cannot be reached.
        // The handler takes the place of the reply that open() registered for the same path.
        open.rig.fake.setHandler(
            "GET", u"/v1/mind/notebooks/A"_s, [](const RecordedRequest &) { return FakeResponse::hungUp(); });
        runTask(open.model->loadDetail(u"A"_s));
        QVERIFY(open.model->showingOffline());
        MindNotebookWorkspacePane *workspace = open.workspace();
        QVERIFY(workspace->findChild<QWidget *>(u"mind-offline-banner"_s)->isVisible());
        MindSourcesColumnPane *column = workspace->sourcesColumn();
        QVERIFY(!column->findChild<QPushButton *>(u"mindUploadFiles"_s)->isEnabled());
        QVERIFY(!column->findChild<QPushButton *>(u"mind-sources-research-wizard"_s)->isEnabled());
        QVERIFY(column->findChild<QToolButton *>(u"mind-sources-column-mode"_s)->isEnabled());
        // The banner's retry asks for the notebook again.
        const int asked = open.rig.fake.count("GET", u"/v1/mind/notebooks/A"_s);
        workspace->findChild<QPushButton *>(u"mind-offline-retry"_s)->click();
        QTRY_VERIFY(open.rig.fake.count("GET", u"/v1/mind/notebooks/A"_s) > asked);
    }

    void aLockedNotebookKeepsItsChromeAboveThePasswordPlace()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}, {}, true));
        // Until the lock's answer comes, the page says nothing of a password.
        open.rig.fake.holdResponsesTo("GET", u"/v1/mind/notebooks/B/lock"_s);
        // The signal tells that the fake has got the lock request and is sitting on the answer.
        // From then until releaseHeld() the window has asked and knows nothing, so the state
        // between can be checked without depending on timing.
        QSignalSpy held(&open.rig.fake, &FakeService::responseHeld);
        open.model->selectNotebook(u"B"_s);
        QTRY_COMPARE(held.count(), 1);
        MindNotebookWorkspacePane *workspace = open.workspace();
        QVERIFY(!open.model->notebookLockKnown());
        QVERIFY(!workspace->findChild<QWidget *>(u"mind-workspace-locked-text"_s)->isVisible());
        open.rig.fake.releaseHeld();
        QTRY_VERIFY(open.model->notebookLockKnown());
        // Once the lock is known the pane changes to "locked": title bar and password place are
        // there, the three columns are hidden together with their splitter.
        QCOMPARE(open.view->currentPane(), u"locked"_s);
        QVERIFY(workspace->findChild<QWidget *>(u"mind-workspace-locked-text"_s)->isVisible());
        QVERIFY(workspace->findChild<QWidget *>(u"mind-workspace-chrome"_s)->isVisible());
        QVERIFY(workspace->findChild<QWidget *>(u"mind-workspace-locked"_s)->isVisible());
        QVERIFY(!workspace->split()->isVisible());
        // The gate holds the password view of the notebook that is locked.
        QVERIFY(workspace->passwordView());
        QVERIFY(workspace->passwordView()->isVisible());
        // The view has to be the one for B. Notebook A was open a moment ago, and a view kept from
        // it would send the password to the wrong notebook.
        QCOMPARE(workspace->passwordView()->property("notebookID").toString(), u"B"_s);
    }

    // The chrome's password control opens the password sheet, where an open notebook gets its
    // first password; closing it has the window look at the lock again.
    void theChromesPasswordControlSetsAPassword()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        open.rig.fake.addRoute("PUT", u"/v1/mind/notebooks/A/password"_s,
            FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"A"_s}, {u"locked"_s, true}}));
        // A fake backend stands in for the system's secret store, so the test leaves the user's
        // own entries alone. The keychain is given to the workspace before the click that makes
        // the sheet.
        FakeSecretBackend secrets;
        MindNotebookKeychain keychain(&secrets);
        MindNotebookWorkspacePane *workspace = open.workspace();
        workspace->setKeychain(&keychain);
        // Counted before the sheet opens, as opening the notebook has already asked for the lock.
        // The last check needs a request beyond these, which can come only from closing the sheet.
        const int looks = open.rig.fake.count("GET", u"/v1/mind/notebooks/A/lock"_s);
        workspace->findChild<QPushButton *>(u"mind-workspace-password"_s)->click();
        // A QPointer turns null when the dialog is deleted, and the wait near the end relies on
        // that: it proves the sheet is gone and not merely hidden.
        QPointer<QDialog> sheet = workspace->findChild<QDialog *>(u"mindPasswordSheet"_s);
        QVERIFY(sheet);
        auto *newField = sheet->findChild<QLineEdit *>(u"mindPasswordNewField"_s);
        QTRY_VERIFY(newField->isVisible());
        newField->setText(u"correct horse"_s);
        sheet->findChild<QLineEdit *>(u"mindPasswordConfirmField"_s)->setText(u"correct horse"_s);
        sheet->findChild<QPushButton *>(u"mindPasswordSave"_s)->click();
        QTRY_COMPARE(open.rig.fake.count("PUT", u"/v1/mind/notebooks/A/password"_s), 1);
        QCOMPARE(open.rig.fake.requests("PUT", u"/v1/mind/notebooks/A/password"_s)
                     .first()
                     .jsonBody()
                     .value(u"password"_s)
                     .toString(),
            u"correct horse"_s);
        // The emptied field is the sign that the saving is over. Closing the sheet before that
        // would mix the answer to the PUT with the new look at the lock.
        QTRY_VERIFY(newField->text().isEmpty());
        sheet->findChild<QPushButton *>(u"mindPasswordSheetClose"_s)->click();
        QTRY_VERIFY(!sheet);
        QTRY_VERIFY(open.rig.fake.count("GET", u"/v1/mind/notebooks/A/lock"_s) > looks);
    }

    // The sheet is a child of the workspace, which is how findChild reaches it by name. It is
    // accepted at the end so that it is closed before the window is torn down.
    void theChromesAccessButtonOpensTheAccessList()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        MindNotebookWorkspacePane *workspace = open.workspace();
        auto *access = workspace->findChild<QPushButton *>(u"mind-workspace-access"_s);
        QVERIFY(access->isVisible());
        access->click();
        auto *sheet = workspace->findChild<QDialog *>(u"mindAccessSheet"_s);
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<MindNotebookACLView *>());
        sheet->accept();
    }

    // The bar is built with the workspace and hidden, not made when needed: findChild has to give
    // it although nothing has been uploaded yet.
    void theUploadBarShowsOnlyForABatch()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        auto *bar = open.workspace()->findChild<QProgressBar *>(u"mindUploadProgress"_s);
        QVERIFY(!bar->isVisible());
    }

    // Case is ignored but spaces are not: "PENDING" polls and " pending" does not. A notebook
    // without any status counts as not pending.
    void theCoverIsPolledOnlyWhilePending_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<bool>("polls");
        QTest::newRow("pending") << std::optional<QString>(u"pending"_s) << true;
        QTest::newRow("in capitals") << std::optional<QString>(u"PENDING"_s) << true;
        QTest::newRow("a leading space") << std::optional<QString>(u" pending"_s) << false;
        QTest::newRow("ready") << std::optional<QString>(u"ready"_s) << false;
        QTest::newRow("failed") << std::optional<QString>(u"failed"_s) << false;
        QTest::newRow("none") << std::optional<QString>() << false;
    }

    void theCoverIsPolledOnlyWhilePending()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(bool, polls);
        MindWindowRig rig;
        QVERIFY(rig.start());
        MindWindowModel model(rig.stores());
        QStringList polled;
        MindDetailPaneCallbacks callbacks;
        // Notes the id and ends without suspending, so `polled` is already filled when pollCover()
        // returns and needs no wait.
        callbacks.pollNotebookCover = [&](QString id) -> QCoro::Task<void> {
            polled.append(id);
            co_return;
        };
        // State, defaults and layout are handed to the workspace by address. They are declared
        // before it so that they outlive it.
        MindPaneState state;
        UserDefaults defaults;
        MindPaneLayoutPreferences layout(&defaults);
        MindNotebookWorkspacePane workspace(&model, callbacks, &state, &layout);
        workspace.show();
        MindClient::Notebook record = notebook(u"A"_s);
        record.cover_status = status;
        workspace.refresh(record);
        QCOMPARE(workspace.coverPollRunning(), polls);
        // Called by hand instead of waiting for the timer. For a status that is not pending this
        // shows a second guard: even a poll that is asked for directly sends nothing.
        workspace.pollCover();
        QCOMPARE(polled, polls ? QStringList {u"A"_s} : QStringList {});
    }

    void dividerWidthsOfTwoPointsOrMoreAreKeptForTheNextWindow()
    {
        // A home of its own keeps the user's settings out of the test and makes sure that no
        // stored width is there, so the first two checks see the defaults.
        TempHome home;
        {
            UserDefaults defaults;
            MindPaneLayoutPreferences layout(&defaults);
            QCOMPARE(layout.sourcesWidth(), 260.0);
            QCOMPARE(layout.studioWidth(), 300.0);
            QSignalSpy changed(&layout, &MindPaneLayoutPreferences::changed);
            // 261.5 is 1.5 points from the 260 in use, less than the two points that count as a
            // move: nothing is stored and nothing announced. This keeps the small shifts of a
            // layout from being written as if the user had dragged the divider.
            layout.recordSourcesWidth(261.5);
            QCOMPARE(changed.count(), 0);
            layout.recordSourcesWidth(330);
            // Clamped to the studio's widest, 520, before it is kept. It still counts as a change,
            // being far from 300, so together with the 330 above two signals have come.
            layout.recordStudioWidth(9000);
            QCOMPARE(changed.count(), 2);
            QCOMPARE(layout.studioWidth(), 520.0);
            defaults.sync();
        }
        // A second set of defaults reads what sync() wrote out, as the next window would. The
        // inner block has ended by then, so nothing is left in memory to answer from.
        UserDefaults again;
        MindPaneLayoutPreferences next(&again);
        QCOMPARE(next.sourcesWidth(), 330.0);
        QCOMPARE(next.studioWidth(), 520.0);
    }

    // NaN is no width: stored (as text or as a number) or assigned, it takes the default, and an
    // assignment ends instead of clamping NaN for ever.
    void aWidthThatIsNoNumberTakesTheDefault_data()
    {
        // What is not finite takes the default of 260, infinity included, though it might seem to
        // belong at the upper end. A finite width is clamped instead: 600 becomes 480, and 333
        // stays.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("nan as text") << QVariant(u"nan"_s) << 260.0;
        QTest::newRow("nan") << QVariant(std::nan("")) << 260.0;
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << 260.0;
        QTest::newRow("too wide") << QVariant(600.0) << 480.0;
        QTest::newRow("in range") << QVariant(333.0) << 333.0;
    }
    void aWidthThatIsNoNumberTakesTheDefault()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, shown);
        TempHome home;
        UserDefaults defaults;
        const QString key = QString::fromLatin1(MindPaneLayoutPreferences::kSourcesWidthKey);
        defaults.setValue(key, stored);
        MindPaneLayoutPreferences layout(&defaults);
        QCOMPARE(layout.sourcesWidth(), shown);
        // Recording and setting treat NaN differently. In the row "in range" the record leaves 333
        // as it is, while the set that follows brings the width back to 260.
        layout.recordSourcesWidth(std::nan(""));
        QCOMPARE(layout.sourcesWidth(), shown);
        layout.setSourcesWidth(std::nan(""));
        QCOMPARE(layout.sourcesWidth(), 260.0);
        // The default is written to the store too, in place of whatever was there, so a stored NaN
        // does not come back with the next start.
        QCOMPARE(defaults.doubleValue(key), 260.0);
        // The studio's range is 240 to 520: 1000 is cut to the upper end and 100 raised to the
        // lower one.
        layout.setStudioWidth(1000);
        QCOMPARE(layout.studioWidth(), 520.0);
        layout.setStudioWidth(100);
        QCOMPARE(layout.studioWidth(), 240.0);
        // A fresh object over the same defaults already reads 240, so the setter has stored the
        // clamped width and not the 100 it was given.
        QCOMPARE(MindPaneLayoutPreferences(&defaults).studioWidth(), 240.0);
    }

    // The two keys fail in different ways. "wide" cannot be read as a number and gives the
    // default, 260; 100 is a number, just too small, and gives the studio's lower bound of 240 and
    // not its default of 300.
    void aTextWidthInTheDefaultsGivesTheDefault()
    {
        TempHome home;
        UserDefaults defaults;
        defaults.setValue(QString::fromLatin1(MindPaneLayoutPreferences::kSourcesWidthKey), u"wide"_s);
        defaults.setValue(QString::fromLatin1(MindPaneLayoutPreferences::kStudioWidthKey), 100.0);
        MindPaneLayoutPreferences layout(&defaults);
        QCOMPARE(layout.sourcesWidth(), 260.0);
        QCOMPARE(layout.studioWidth(), 240.0);
    }

    // A notebook that says nothing of a role, by a missing, empty or blank value, counts as one's
    // own and can be edited. A role that is given is trimmed and compared without case, so "
    // owner " and "Editor" pass, while viewer and commenter do not.
    void canEditNotebookCover_data()
    {
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<bool>("editable");
        QTest::newRow("no role") << std::optional<QString>() << true;
        QTest::newRow("empty") << std::optional<QString>(u""_s) << true;
        QTest::newRow("blank") << std::optional<QString>(u" \n "_s) << true;
        QTest::newRow("owner with spaces") << std::optional<QString>(u"  owner "_s) << true;
        QTest::newRow("OWNER") << std::optional<QString>(u"OWNER"_s) << true;
        QTest::newRow("Editor") << std::optional<QString>(u"Editor"_s) << true;
        QTest::newRow("viewer") << std::optional<QString>(u"viewer"_s) << false;
        QTest::newRow("commenter") << std::optional<QString>(u"commenter"_s) << false;
    }

    void canEditNotebookCover()
    {
        QFETCH(std::optional<QString>, role);
        // The namespace is spelled out because this slot has the same name as the function and
        // would hide it inside the class.
        QTEST(murmela::canEditNotebookCover(notebook(u"A"_s, role)), "editable");
    }

    // Two conditions meet here: the cover menu needs a role that may edit and a notebook that has
    // sources. The last row is an owner's, and still gets neither title nor menu, for want of a
    // source.
    void theChromeShowsTheCoverMenuToEditorsAndOnlyBackWithoutSources_data()
    {
        QTest::addColumn<bool>("withSources");
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("coverMenu");
        QTest::newRow("owner") << true << std::optional<QString>(u"owner"_s) << true << true;
        QTest::newRow("viewer") << true << std::optional<QString>(u"viewer"_s) << true << false;
        QTest::newRow("no sources") << false << std::optional<QString>(u"owner"_s) << false << false;
    }

    void theChromeShowsTheCoverMenuToEditorsAndOnlyBackWithoutSources()
    {
        QFETCH(bool, withSources);
        QFETCH(std::optional<QString>, role);
        OpenNotebook open;
        QVERIFY(open.open(withSources ? QJsonArray {sourceJson(u"s1"_s, u"ready"_s)} : QJsonArray {}));
        MindNotebookWorkspacePane *workspace = open.workspace();
        // The model's own record with just the role replaced, handed straight to the workspace.
        // The role therefore needs no reply of its own from the service.
        MindClient::Notebook record = open.model->selectedNotebook().value();
        record.my_role = role;
        workspace->refresh(record);
        QTEST(workspace->findChild<QWidget *>(u"mind-workspace-title"_s)->isVisible(), "details");
        QTEST(workspace->findChild<QToolButton *>(u"mind-cover-menu"_s)->isVisible(), "coverMenu");
        QVERIFY(workspace->findChild<QToolButton *>(u"mindBackToLibrary"_s)->isVisible());
        // The back button only closes the notebook.
        workspace->findChild<QToolButton *>(u"mindBackToLibrary"_s)->click();
        // The selection is gone as soon as the click returns, and the library is the pane on
        // screen in the same turn.
        QCOMPARE(open.model->selectedID(), std::nullopt);
        QCOMPARE(open.view->currentPane(), u"library"_s);
    }

    // The query is trimmed and compared without case, with the title and with the type. "  road
    // map " is looked for as "road map", which "Roadmap" does not contain, and "resume" does not
    // find "résumé". Source c fits "url" by both title and type and is still listed once; a blank
    // query lists all of them in their order.
    void theSourcesFilterMatchesTitleElseType_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blank lists all") << u"  \n "_s << QStringList {u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("a type only") << u"pdf"_s << QStringList {u"b"_s};
        QTest::newRow("title and type of one, once") << u"url"_s << QStringList {u"c"_s};
        QTest::newRow("another case") << u"ROADMAP"_s << QStringList {u"a"_s};
        QTest::newRow("trimmed, inner spaces kept") << u"  road map "_s << QStringList {};
        QTest::newRow("no diacritic folding") << u"resume"_s << QStringList {};
        QTest::newRow("nothing") << u"zzz"_s << QStringList {};
    }

    void theSourcesFilterMatchesTitleElseType()
    {
        QFETCH(QString, query);
        const QList<MindClient::Source> sources {source(u"a"_s, u"text"_s, u"ready"_s, u"Roadmap résumé"_s),
            source(u"b"_s, u"pdf"_s, u"ready"_s, u"Budget"_s), source(u"c"_s, u"url"_s, u"ready"_s, u"url list"_s)};
        QStringList ids;
        for (const MindClient::Source &found : MindSourcesColumnPane::filterSources(sources, query))
            ids.append(found.id);
        QTEST(ids, "expected");
    }

    void anotherNotebookResetsSelectionModeAndFindQuery()
    {
        OpenNotebook open;
        QVERIFY(
            open.open({sourceJson(u"s1"_s, u"ready"_s, u"Roadmap"_s), sourceJson(u"s2"_s, u"ready"_s, u"Notes"_s)}));
        MindSourcesColumnPane *column = open.workspace()->sourcesColumn();
        column->setFindQuery(u"road"_s);
        // The rows follow the query at once, without a turn of the event loop. The count beside
        // them is that of the rows listed, 1, and not of the two sources the notebook has.
        QCOMPARE(column->rows().size(), 1);
        QCOMPARE(column->findChild<QLabel *>(u"mind-sources-count"_s)->text(), u"1"_s);
        QTest::mouseClick(column->rows().constFirst(), Qt::LeftButton);
        // The rows are read anew at each try, since a change of selection may redraw them; a
        // pointer kept from before the click might be to a row already replaced.
        QTRY_VERIFY(!column->rows().isEmpty() && column->rows().constFirst()->isSelected());
        MindPaneState &state = open.view->router()->state();
        QCOMPARE(state.selectedSourceID, std::optional<QString>(u"s1"_s));
        // The selected source's highlights show under the rows.
        QTRY_VERIFY(column->highlightsSection());
        QCOMPARE(column->highlightsSection()->model()->sourceID(), std::optional<QString>(u"s1"_s));
        QCOMPARE(column->highlightsSection()->model()->sourceTitle(), std::optional<QString>(u"Roadmap"_s));
        // Set by hand so that there is something to reset: selection, column mode and find query
        // all differ from a fresh notebook's before the switch.
        state.sourcesColumnMode = MindSourcesColumnMode::Graph;

        open.model->selectNotebook(u"B"_s);
        // An empty list by itself could be the moment between the two notebooks. With B unlocked
        // and the model no longer busy, the emptiness is B's own.
        QTRY_VERIFY(open.model->notebookUnlocked() && open.model->sources().isEmpty() && !open.model->busy());
        QCOMPARE(state.selectedSourceID, std::nullopt);
        QCOMPARE(state.sourcesColumnMode, MindSourcesColumnMode::List);
        QCOMPARE(column->findQuery(), QString());
        QTRY_VERIFY(!column->highlightsSection());
        QTRY_VERIFY(column->findChild<QWidget *>(u"mind-sources-empty"_s)->isVisible());
    }

    // A long list makes its rows as it scrolls towards them: every source comes, in order, and a
    // click selects its own source without making the rows again.
    void aLongListMakesItsRowsAsTheyComeIntoView()
    {
        // More rows than a window of this height can hold, so that part of the list is still
        // unmade after opening. The count label gives all 150 from the start, since it goes by the
        // sources and not by the rows.
        constexpr int kCount = 150;
        OpenNotebook open;
        QVERIFY(open.open(numberedSources(kCount)));
        MindSourcesColumnPane *column = open.workspace()->sourcesColumn();
        QCOMPARE(column->findChild<QLabel *>(u"mind-sources-count"_s)->text(), QString::number(kCount));
        QVERIFY(!column->rows().isEmpty());
        QVERIFY(column->rows().size() < kCount);
        auto *scroll = column->findChild<QScrollArea *>(u"mind-sources-list"_s);
        QScrollBar *bar = scroll->verticalScrollBar();
        // Each try scrolls to the bottom as it is now, because the range may grow while rows are
        // added, and then compares the number of rows. The inner parentheses keep the comma from
        // splitting the macro's arguments.
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), column->rows().size() == kCount), 20000);
        const QList<MindSourceRow *> rows = column->rows();
        for (int i = 0; i < kCount; ++i)
            QCOMPARE(rows.at(i)->source().id, u"s%1"_s.arg(i));

        // A row from far down, made long after the first ones, to show that a late row is tied to
        // its own source. It is scrolled into view before it is clicked.
        MindSourceRow *picked = rows.at(137);
        scroll->ensureWidgetVisible(picked);
        QTest::mouseClick(picked, Qt::LeftButton);
        QTRY_COMPARE(open.view->router()->state().selectedSourceID, std::optional<QString>(u"s137"_s));
        // Compares the pointers: the click must mark the row that is there and not build the list
        // again, which would cost 150 rows and the place scrolled to.
        QCOMPARE(column->rows(), rows);
        for (MindSourceRow *row : rows)
            QCOMPARE(row->isSelected(), row == picked);
        QTRY_VERIFY(column->highlightsSection());
        QCOMPARE(column->highlightsSection()->model()->sourceTitle(), std::optional<QString>(u"Source 137"_s));
    }

    // Rows below the view are made on idle turns, with no scroll: the rows above keep their
    // places meanwhile, the list's range holds the rows still to come, and a source selected
    // before its row was made shows selected on it.
    void rowsAreMadeAheadOfTheViewWithoutMovingTheRowsAbove()
    {
        constexpr int kCount = 150;
        OpenNotebook open;
        QVERIFY(open.open(numberedSources(kCount)));
        MindSourcesColumnPane *column = open.workspace()->sourcesColumn();
        auto *scroll = column->findChild<QScrollArea *>(u"mind-sources-list"_s);
        QScrollBar *bar = scroll->verticalScrollBar();
        const int screen = scroll->viewport()->height();
        // Read once shown: a row made but not shown yet has a widget's default size.
        QTRY_VERIFY(column->rows().size() > 20 && column->rows().constFirst()->isVisible()
            && column->rows().constFirst()->height() > 0);
        MindSourceRow *first = column->rows().constFirst();
        // Taken as the height of every row further down. That holds because the sources differ in
        // nothing but a short number in id and title.
        const int rowHeight = first->height();
        // Counts moves and resizes of the rows it watches. It is installed once the first rows
        // have been laid out, so their own placing does not count and the number is expected to
        // stay 0 to the end.
        struct Moves : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // The condition is a bool, so it adds 1 for a move or a resize and 0 for any other
                // event.
                count += event->type() == QEvent::Move || event->type() == QEvent::Resize;
                return false;
            }
        } moves;
        first->installEventFilter(&moves);
        column->rows().at(10)->installEventFilter(&moves);

        // Three screens of rows exist although the bar still stands at 0, so they came from idle
        // turns and not from scrolling. The check after it makes sure that the list is not simply
        // built whole.
        QTRY_VERIFY(column->rows().size() * rowHeight >= 3 * screen);
        QCOMPARE(bar->value(), 0);
        QVERIFY(column->rows().size() < kCount);
        // For a scroll area, the maximum plus the height of the view is the height of the content.
        // With rows of 60 px and a view of 500, say, the maximum has to reach 8500 to make room
        // for all 150, made or not. Without that room the bar would jump as rows come in.
        QTRY_VERIFY(bar->maximum() + screen >= rowHeight * kCount);

        // Set in the state directly, while row 140 may not exist yet. The row has to look the
        // selection up when it is made, as there is no click that could tell it.
        open.view->router()->state().selectedSourceID = u"s140"_s;
        column->refresh(u"A"_s);
        QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), column->rows().size() == kCount), 20000);
        const QList<MindSourceRow *> rows = column->rows();
        for (int i = 0; i < kCount; ++i)
            QCOMPARE(rows.at(i)->isSelected(), i == 140);
        // Checked last, so it covers the idle turns, the refresh and the scrolling as well.
        // Scrolling moves the content as a whole and not the rows in it, so it adds nothing to the
        // count.
        QCOMPARE(moves.count, 0);
    }

    // A squeezed eliding button settles on one cut: asking for the width of the text it shows
    // would give it another width at each layout, and the row would be laid out for ever.
    void squeezedElidingButtonsSettleOnOneCut()
    {
        QWidget strip;
        auto *row = new QHBoxLayout(&strip);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(8);
        auto *title = new QLabel(u"MCP for agents"_s);
        // The wrapping title makes the strip's height depend on its width, which is why each
        // resize below asks heightForWidth for the height that goes with it.
        title->setWordWrap(true);
        row->addWidget(title);
        row->addStretch(1);
        QList<MindElidingButton *> buttons;
        for (const QString &text : {u"Help"_s, u"Agent settings"_s}) {
            auto *button = new MindElidingButton(QIcon(), text);
            button->setFlat(true);
            button->setStyleSheet(u"color: #4da3ff;"_s);
            row->addWidget(button);
            buttons.append(button);
        }
        // Reset inside the loop for each width. Resizes are expected right after the strip changes
        // size; what must not happen is that they go on.
        int resizes = 0;
        EventCounter counter(QEvent::Resize, &resizes);
        for (MindElidingButton *button : buttons)
            button->installEventFilter(&counter);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        // Goes through 71 widths from 360 down to 150. A cut that flips between two lengths may
        // show at a few widths and not at others, so a single narrow size would not be enough.
        for (int width = 360; width >= 150; width -= 3) {
            strip.resize(width, strip.heightForWidth(width));
            for (int turn = 0; turn < 4; ++turn)
                QCoreApplication::processEvents();
            // The four turns before this let the new width settle. Ten further turns must then
            // bring no resize at all, since one button that keeps changing its wish would start
            // the layout anew each time.
            resizes = 0;
            for (int turn = 0; turn < 10; ++turn)
                QCoreApplication::processEvents();
            QVERIFY2(resizes == 0, qPrintable(u"still laid out at %1 px"_s.arg(width)));
        }
        // Cut short at the narrowest, whole again once there is room.
        QVERIFY(buttons.last()->text().endsWith(QChar(0x2026)));
        // A screen reader still gets the whole text while the drawn one is cut short.
        QCOMPARE(buttons.last()->accessibleName(), u"Agent settings"_s);
        strip.resize(600, strip.heightForWidth(600));
        QTRY_COMPARE(buttons.last()->text(), u"Agent settings"_s);
    }

    void theEmptyStatesDiscoverOpensTheSheetOnTheTrimmedQuery()
    {
        OpenNotebook open;
        QVERIFY(open.open({}));
        MindSourcesColumnPane *column = open.workspace()->sourcesColumn();
        // The outer spaces go and the inner ones stay: "  solar  panels  " reaches the sheet as
        // "solar  panels". The find field keeps what was typed, so the user comes back to the same
        // filter.
        column->setFindQuery(u"  solar  panels  "_s);
        column->openFindDiscover();
        QCOMPARE(open.model->addSourcesInitialChannel(), std::optional(MindAddSourcesChannel::Discover));
        QCOMPARE(open.view->router()->state().addSourcesInitialResearchQuery, u"solar  panels"_s);
        QVERIFY(open.model->showAddSourcesSheet());
        QCOMPARE(column->findQuery(), u"  solar  panels  "_s);
    }

    void anEmptyNotebooksAddButtonLeadsToTheFileChooser()
    {
        OpenNotebook open;
        QVERIFY(open.open({}));
        int asked = 0;
        // Answers at once with an empty list, so no system dialog opens to block the run, and
        // counts how often it was asked.
        open.view->setFileChooser([&](QWidget *, std::function<void(QStringList)> done) {
            ++asked;
            done({});
        });
        // The empty notebook opened the sheet by itself; closed, the add button opens it again.
        if (open.view->addSourcesSheet())
            open.view->addSourcesSheet()->reject();
        // Closing the sheet has to lower the model's flag as well; otherwise the click below would
        // find it already raised and could not be seen to open anything.
        QVERIFY(!open.model->showAddSourcesSheet());
        MindSourcesColumnPane *column = open.workspace()->sourcesColumn();
        shown<QPushButton>(*column, u"mind-sources-add-cta"_s).constFirst()->click();
        QTRY_VERIFY(open.view->addSourcesSheet());
        auto *drop = open.view->addSourcesSheet()->findChild<QPushButton *>(u"mind-add-sources-dropzone"_s);
        QVERIFY(drop);
        drop->click();
        QTRY_COMPARE(asked, 1);
        // Choosing no file leaves the sheet open for another attempt. The drop area goes to the
        // chooser directly and does not raise the model's flag for the file importer.
        QVERIFY(open.model->showAddSourcesSheet());
        QVERIFY(!open.model->showFileImporter());
    }

    // Types are matched without case but not trimmed: "URL" gets the web symbol, " pdf" the
    // general document. The line shows the type as received, and adds a count when it is above
    // zero: none, 0 and -2 leave the type alone. The number is written plainly, "2500 chunks", and
    // the word stays the same for 1.
    void sourceTypesGiveTheirSymbolColourAndLine_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<qint64>>("chunks");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("ownColour");
        QTest::addColumn<QString>("line");
        QTest::newRow("YouTube") << u"YouTube"_s << std::optional<qint64>() << u"video-x-generic"_s << true
                                 << u"YouTube"_s;
        QTest::newRow("Drive") << u"Drive"_s << std::optional<qint64>(0) << u"drive-harddisk"_s << false << u"Drive"_s;
        QTest::newRow("pdf after a space")
            << u" pdf"_s << std::optional<qint64>() << u"x-office-document"_s << false << u" pdf"_s;
        QTest::newRow("URL") << u"URL"_s << std::optional<qint64>(-2) << u"text-html"_s << true << u"URL"_s;
        QTest::newRow("one chunk") << u"pdf"_s << std::optional<qint64>(1) << u"application-pdf"_s << true
                                   << u"pdf · 1 chunks"_s;
        QTest::newRow("no grouping") << u"csv"_s << std::optional<qint64>(2500) << u"x-office-spreadsheet"_s << true
                                     << u"csv · 2500 chunks"_s;
        QTest::newRow("text") << u"paste"_s << std::optional<qint64>() << u"text-x-generic"_s << false << u"paste"_s;
        QTest::newRow("empty") << QString() << std::optional<qint64>() << u"x-office-document"_s << false << QString();
    }

    void sourceTypesGiveTheirSymbolColourAndLine()
    {
        QFETCH(QString, type);
        QFETCH(std::optional<qint64>, chunks);
        MindClient::Source record = source(u"s"_s, type, u"ready"_s);
        record.chunk_count = chunks;
        QTEST(sourceTypeIcon(type), "icon");
        // Asks whether the type has a colour of its own and leaves the shade open, so a change of
        // tint does not break the test.
        QTEST(sourceTypeColor(type).has_value(), "ownColour");
        QTEST(sourceTypeLabel(record), "line");
    }

    // A fraction is cut towards zero: 87.9 gives 87 and -3.7 gives -3, where rounding down would
    // give -4. Text counts if it is a number and nothing else, so "72" does and " 72" does not.
    // 1e300 is finite but far beyond 64 bits, and converting it unchecked would be undefined, so
    // it gives no badge.
    void metaBadgesReadQualityAndDuplicateMarks_data()
    {
        QTest::addColumn<QJsonObject>("meta");
        QTest::addColumn<std::optional<qint64>>("quality");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("87.9") << QJsonObject {{u"quality_score"_s, 87.9}} << std::optional<qint64>(87) << false;
        QTest::newRow("-3.7") << QJsonObject {{u"quality_score"_s, -3.7}} << std::optional<qint64>(-3) << false;
        QTest::newRow("text 72") << QJsonObject {{u"quality_score"_s, u"72"_s}} << std::optional<qint64>(72) << false;
        QTest::newRow("text with a space")
            << QJsonObject {{u"quality_score"_s, u" 72"_s}} << std::optional<qint64>() << false;
        QTest::newRow("a Boolean") << QJsonObject {{u"quality_score"_s, true}} << std::optional<qint64>() << false;
        QTest::newRow("nan") << QJsonObject {{u"quality_score"_s, u"nan"_s}} << std::optional<qint64>() << false;
        QTest::newRow("inf") << QJsonObject {{u"quality_score"_s, u"inf"_s}} << std::optional<qint64>() << false;
        QTest::newRow("1e300") << QJsonObject {{u"quality_score"_s, 1e300}} << std::optional<qint64>() << false;
        QTest::newRow("-1e300 as text") << QJsonObject {{u"quality_score"_s, u"-1e300"_s}} << std::optional<qint64>()
                                        << false;
        // A dismissal counts when it is the JSON value true; the text "true" leaves the mark
        // standing. The mark itself needs an id that is text: an empty one will do, the number 5
        // will not.
        QTest::newRow("dismissed duplicate")
            << QJsonObject {{u"duplicate_of_source_id"_s, u"abc"_s}, {u"duplicate_dismissed"_s, true}}
            << std::optional<qint64>() << false;
        QTest::newRow("dismissed as text")
            << QJsonObject {{u"duplicate_of_source_id"_s, u"abc"_s}, {u"duplicate_dismissed"_s, u"true"_s}}
            << std::optional<qint64>() << true;
        QTest::newRow("empty duplicate id")
            << QJsonObject {{u"duplicate_of_source_id"_s, u""_s}} << std::optional<qint64>() << true;
        QTest::newRow("numeric duplicate id")
            << QJsonObject {{u"duplicate_of_source_id"_s, 5}} << std::optional<qint64>() << false;
    }

    void metaBadgesReadQualityAndDuplicateMarks()
    {
        QFETCH(QJsonObject, meta);
        QFETCH(std::optional<qint64>, quality);
        QFETCH(bool, duplicate);
        MindClient::Source record = source(u"s"_s, u"pdf"_s, u"ready"_s);
        QMap<QString, MindClient::JSONValue> values;
        // Converted value by value so that the JSON types stay apart. The rules tell true from 1
        // and "72" from 72, which a detour through plain text would lose.
        for (auto it = meta.begin(); it != meta.end(); ++it)
            values.insert(it.key(), MindClient::JSONValue::fromJson(it.value()));
        record.meta = values;
        const MindSourceMetaBadges badges = sourceMetaBadges(record);
        QCOMPARE(badges.quality, quality);
        QCOMPARE(badges.duplicate, duplicate);
        // The row draws whatever the details hold, with a badge only for a readable quality.
        MindSourceRow row(record, u"A"_s, {}, false);
        // The widget is absent and not just hidden when there is nothing to tell, so finding it at
        // all is the test. The row goes by the same two answers as the function above.
        QCOMPARE(row.findChild<QLabel *>(u"mind-source-quality"_s) != nullptr, quality.has_value());
        QCOMPARE(row.findChild<QLabel *>(u"mind-source-duplicate"_s) != nullptr, duplicate);
    }

    // The status is read without case, so "FAILED" shows "Failed" and gets a retry; one that is
    // not known, like "queued", is shown as it came. An empty text in the list of actions stands
    // for a separator. The quick actions that end each menu are left out here and added by the
    // test.
    void rowsShowTheirStatusAndActions_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("FAILED") << u"FAILED"_s << u"text"_s << u"Failed"_s << true
                                << QStringList {u"mind-source-action-retry"_s, u"mind-source-action-refresh"_s,
                                       u"mind-source-action-diff"_s};
        QTest::newRow("Ready") << u"Ready"_s << u"text"_s << u"Ready"_s << false
                               << QStringList {u"mind-source-action-refresh"_s, u"mind-source-action-diff"_s};
        QTest::newRow("ready url") << u"ready"_s << u"url"_s << u"Ready"_s << false
                                   << QStringList {u"mind-source-action-refresh"_s, u"mind-source-action-diff"_s,
                                          u"mind-source-action-analysis"_s, QString(),
                                          u"mind-source-action-snapshot"_s};
        QTest::newRow("processing") << u"processing"_s << u"URL"_s << u"Processing"_s << false
                                    << QStringList {u"mind-source-action-refresh"_s, u"mind-source-action-diff"_s};
        QTest::newRow("pending") << u"pending"_s << u"text"_s << u"Waiting"_s << false
                                 << QStringList {u"mind-source-action-refresh"_s, u"mind-source-action-diff"_s};
        QTest::newRow("queued as received")
            << u"queued"_s << u"text"_s << u"queued"_s << false
            << QStringList {u"mind-source-action-refresh"_s, u"mind-source-action-diff"_s};
        QTest::newRow("empty") << QString() << u"text"_s << QString() << false
                               << QStringList {u"mind-source-action-refresh"_s, u"mind-source-action-diff"_s};
    }

    void rowsShowTheirStatusAndActions()
    {
        QFETCH(QString, status);
        QFETCH(QString, type);
        MindSourceRow row(source(u"s"_s, type, status), u"A"_s, {}, false);
        QTEST(row.findChild<MindSourceStatusBadge *>(u"mind-source-status"_s)->text(), "label");
        QTEST(row.findChild<QPushButton *>(u"mind-source-retry"_s) != nullptr, "retry");
        QFETCH(QStringList, actions);
        QStringList listed;
        // Separators become empty texts, so the comparison covers the order of the entries and
        // where the lines fall between them, not just which entries exist.
        for (QAction *action : row.actionsMenu()->actions())
            listed.append(action->isSeparator() ? QString() : action->objectName());
        // Every row ends with the quick actions, after one separator.
        actions << QString() << u"mind-action-summarize"_s << u"mind-action-translate"_s << u"mind-action-eli5"_s;
        QCOMPARE(listed, actions);
    }

    // Three cases in turn: an error with spaces around it is shown trimmed; one of spaces only
    // gives no label, yet the failed row keeps its retry; and a ready source does not show the
    // error left over from an earlier attempt.
    void aFailedRowsErrorIsShownTrimmedAndOnlyWhenNotBlank()
    {
        MindClient::Source failed = source(u"s"_s, u"pdf"_s, u"failed"_s);
        failed.error_message = u"  Could not read the file \n"_s;
        MindSourceRow row(failed, u"A"_s, {}, false);
        QCOMPARE(row.findChild<QLabel *>(u"mind-source-error"_s)->text(), u"Could not read the file"_s);
        failed.error_message = u" \n "_s;
        MindSourceRow blank(failed, u"A"_s, {}, false);
        QVERIFY(!blank.findChild<QLabel *>(u"mind-source-error"_s));
        QVERIFY(blank.findChild<QPushButton *>(u"mind-source-retry"_s));
        MindClient::Source ready = source(u"r"_s, u"pdf"_s, u"ready"_s);
        ready.error_message = u"old error"_s;
        MindSourceRow readyRow(ready, u"A"_s, {}, false);
        QVERIFY(!readyRow.findChild<QLabel *>(u"mind-source-error"_s));
    }

    void aRowsActionsCallTheirCallbackWithTheRowsSource()
    {
        QStringList calls;
        // Makes a callback that notes its name and the id it was given, as in "retry:f1". The
        // coroutine ends without suspending, so the note is there when click() or trigger()
        // returns.
        const auto record = [&calls](const char *name) {
            return [&calls, name](MindClient::Source source) -> QCoro::Task<void> {
                calls.append(QString::fromLatin1(name) + u':' + source.id);
                co_return;
            };
        };
        MindDetailPaneCallbacks callbacks;
        callbacks.retrySource = record("retry");
        callbacks.refreshSource = record("refresh");
        callbacks.showDiff = record("diff");
        callbacks.fetchWebSnapshot = record("snapshot");
        // The row of f1 is retried twice, by its button and by the menu, then come refresh, diff
        // and snapshot: five calls. The quick actions at the end of the menu are triggered as well
        // and add nothing to the list.
        MindSourceRow failed(source(u"f1"_s, u"url"_s, u"failed"_s), u"A"_s, callbacks, false);
        failed.findChild<QPushButton *>(u"mind-source-retry"_s)->click();
        for (QAction *action : failed.actionsMenu()->actions())
            action->trigger();
        MindSourceRow web(source(u"w1"_s, u"url"_s, u"ready"_s), u"A"_s, callbacks, false);
        // The analysis is announced by a signal and not by a callback, so it is counted apart from
        // the calls. For w1 these are refresh, diff and snapshot.
        QSignalSpy analysis(&web, &MindSourceRow::analysisRequested);
        for (QAction *action : web.actionsMenu()->actions())
            action->trigger();
        QCOMPARE(calls,
            (QStringList {u"retry:f1"_s, u"retry:f1"_s, u"refresh:f1"_s, u"diff:f1"_s, u"snapshot:f1"_s,
                u"refresh:w1"_s, u"diff:w1"_s, u"snapshot:w1"_s}));
        QCOMPARE(analysis.count(), 1);
    }

    // Hero and export exclude each other: the hero needs a chat without messages, the export needs
    // one. The starters need a source that is ready, in any case of letters; one still in
    // processing gets the "start" hero without them. An empty variant means that no hero is
    // expected.
    void theChatColumnShowsItsHeroAndExportByTheirConditions_data()
    {
        QTest::addColumn<QJsonArray>("sources");
        QTest::addColumn<QJsonArray>("chat");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("starters");
        const QJsonObject message {{u"id"_s, u"m1"_s}, {u"role"_s, u"user"_s}, {u"content"_s, u"Hello"_s},
            {u"created_at"_s, u"2026-12-19T10:00:00Z"_s}};
        QTest::newRow("no sources") << QJsonArray {} << QJsonArray {} << QStringList {u"mind-chat-empty-hero"_s}
                                    << u"empty"_s << false;
        QTest::newRow("nothing ready yet") << QJsonArray {sourceJson(u"s1"_s, u"processing"_s)} << QJsonArray {}
                                           << QStringList {u"mind-chat-empty-hero"_s} << u"start"_s << false;
        QTest::newRow("one ready") << QJsonArray {sourceJson(u"s1"_s, u"ready"_s), sourceJson(u"s2"_s, u"Ready"_s)}
                                   << QJsonArray {} << QStringList {u"mind-chat-empty-hero"_s} << u"start"_s << true;
        QTest::newRow("a message") << QJsonArray {sourceJson(u"s1"_s, u"ready"_s)} << QJsonArray {message}
                                   << QStringList {u"mind-chat-export"_s} << QString() << false;
    }

    void theChatColumnShowsItsHeroAndExportByTheirConditions()
    {
        QFETCH(QJsonArray, sources);
        OpenNotebook open;
        QFETCH(QJsonArray, chat);
        QVERIFY(open.open(sources, chat));
        MindChatColumnPane *column = open.workspace()->chatColumn();
        QFETCH(QStringList, items);
        // Widgets added to a shown column appear on the next turn of the event loop.
        QTRY_COMPARE(column->shownItems(), items);
        QFETCH(QString, variant);
        auto *hero = column->findChild<QWidget *>(u"mind-chat-empty-hero"_s);
        // With a message in the chat there is no hero and the pointer is null, so its property is
        // read just for the rows that name a variant.
        if (!variant.isEmpty())
            QCOMPARE(hero->property("variant").toString(), variant);
        const bool starters = hero && hero->findChild<QWidget *>(u"mind-chat-empty-starters"_s);
        QTEST(starters, "starters");
    }

    // Prices are shown from two listings on, as a single one gives no spread. The block reason is
    // compared exactly: the same code in capitals falls back to the general title. When an answer
    // brings several cards their order is fixed, with the follow-ups above the coverage gap.
    void theAnswersCardsFollowWhatItBrought_data()
    {
        QTest::addColumn<QJsonObject>("extras");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("marketplaceTitle");
        const auto price = [](int count) {
            return QJsonObject {{u"count"_s, count}, {u"min_rub"_s, 1000}, {u"max_rub"_s, 5000}, {u"avg_rub"_s, 3000},
                {u"median_rub"_s, 2500}};
        };
        QTest::newRow("nothing") << QJsonObject {} << QStringList {} << QString();
        QTest::newRow("follow-ups") << QJsonObject {{u"suggested_questions"_s, QJsonArray {u"Why?"_s}}}
                                    << QStringList {u"mind-chat-follow-ups"_s} << QString();
        QTest::newRow("a single listing") << QJsonObject {{u"price_stats"_s, price(1)}} << QStringList {} << QString();
        QTest::newRow("two listings") << QJsonObject {{u"price_stats"_s, price(2)}}
                                      << QStringList {u"mind-chat-price-stats"_s} << QString();
        QTest::newRow("Avito's block") << QJsonObject {{u"marketplace_blocked"_s, true},
            {u"marketplace_block_reason"_s, u"avito_ip_block"_s}}
                                       << QStringList {u"mind-chat-marketplace-blocked"_s}
                                       << u"mind.chat.marketplaceBlockedAvito"_s;
        QTest::newRow("the code in capitals")
            << QJsonObject {{u"marketplace_blocked"_s, true}, {u"marketplace_block_reason"_s, u"AVITO_IP_BLOCK"_s}}
            << QStringList {u"mind-chat-marketplace-blocked"_s} << u"mind.chat.marketplaceBlockedTitle"_s;
        QTest::newRow("a coverage gap, then follow-ups")
            << QJsonObject {{u"coverage_gap"_s, true}, {u"suggested_questions"_s, QJsonArray {u"More?"_s}}}
            << QStringList {u"mind-chat-follow-ups"_s, u"mind-chat-coverage-gap"_s} << QString();
    }

    void theAnswersCardsFollowWhatItBrought()
    {
        QFETCH(QJsonObject, extras);
        QFETCH(QStringList, items);
        QFETCH(QString, marketplaceTitle);
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        QJsonObject answer = extras;
        answer.insert(u"answer"_s, u"An answer"_s);
        answer.insert(u"message_id"_s, u"m2"_s);
        // The chat is answered as an event stream, one "data: " line for each event. The JSON has
        // to be compact, because an indented one would break over several lines and no longer be
        // one piece of data.
        open.rig.fake.addRoute("POST", u"/v1/mind/notebooks/A/chat"_s,
            FakeResponse::events({"data: " + QJsonDocument(answer).toJson(QJsonDocument::Compact)}));
        open.model->setChatInput(u"A question"_s);
        // Without the automatic research a coverage gap only shows its card.
        QVERIFY(sendAndWait(open.model));
        MindChatColumnPane *column = open.workspace()->chatColumn();
        // The exchange has put messages into the chat, so the export now stands first in every
        // case; the table lists just what the answer itself adds.
        items.prepend(u"mind-chat-export"_s);
        QTRY_COMPARE(column->shownItems(), items);
        if (!marketplaceTitle.isEmpty())
            QCOMPARE(column->findChild<QLabel *>(u"mind-chat-marketplace-title"_s)->text(),
                AppLanguageStore::shared().t(marketplaceTitle));
    }

    void theLatestAnswersActionItemsFillTheComposer()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        open.rig.fake.addRoute("POST", u"/v1/mind/notebooks/A/chat"_s,
            FakeResponse::events({"data: "
                + QJsonDocument(QJsonObject {{u"answer"_s, u"  Book the venue and send the agenda. "_s},
                                    {u"message_id"_s, u"m2"_s}})
                      .toJson(QJsonDocument::Compact)}));
        open.rig.fake.addRoute("POST", u"/v1/mind/extract-actions"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {QJsonObject {{u"text"_s, u"Book the venue"_s}},
                        QJsonObject {{u"text"_s, u"Send the agenda"_s}}}}}));
        open.model->setChatInput(u"What next?"_s);
        QVERIFY(sendAndWait(open.model));
        MindChatColumnPane *column = open.workspace()->chatColumn();
        QTRY_VERIFY(column->shownItems().contains(u"mind-chat-action-items"_s));
        const auto sent = open.rig.fake.requests("POST", u"/v1/mind/extract-actions"_s);
        QCOMPARE(sent.size(), 1);
        // The answer is trimmed before it goes to the service: the stream carried spaces at both
        // ends, and the request has none.
        QCOMPARE(sent.first().jsonBody().value(u"text"_s).toString(), u"Book the venue and send the agenda."_s);
        QCOMPARE(sent.first().jsonBody().value(u"persist"_s).toBool(), true);
        open.model->setChatInput(u"half typed"_s);
        const QList<QPushButton *> chips = column->findChildren<QPushButton *>(u"mind-chat-action-item"_s);
        QCOMPARE(chips.size(), 2);
        chips.at(1)->click();
        // The chip's text takes the place of "half typed" and is not added to it.
        QCOMPARE(open.model->chatInput(), u"Send the agenda"_s);
        // Redrawing the column asks nothing more for the same answer.
        column->refresh(u"A"_s, u"Notebook"_s, QString());
        // The refresh has run to its end here, and one request is still all there was. Without a
        // memory of the answer already asked about, each redraw of the column would send another.
        QCOMPARE(open.rig.fake.count("POST", u"/v1/mind/extract-actions"_s), 1);
    }

    void theResearchCardIngestsOnlyWithATickAndDismissesToNothing()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        const QJsonObject hits {{u"query"_s, u"used cars"_s},
            {u"results"_s,
                QJsonArray {QJsonObject {{u"url"_s, u"https://a.example"_s}, {u"title"_s, u""_s}},
                    QJsonObject {
                        {u"url"_s, u"https://b.example"_s}, {u"title"_s, u"B"_s}, {u"snippet"_s, u"words"_s}}}}};
        open.rig.fake.addRoute("POST", u"/v1/mind/notebooks/A/research"_s, FakeResponse::json(200, hits));
        QStringList ingested;
        // A second column is built over the same model with callbacks of its own, so the test can
        // catch the ingest that the window's column would send to the service.
        MindDetailPaneCallbacks callbacks;
        callbacks.ingestResearchHits = [&](QString id) -> QCoro::Task<void> {
            ingested.append(id);
            co_return;
        };
        open.model->setChatInput(u"used cars"_s);
        bool done = false;
        detach(
            [](MindWindowModel *model, bool *finished) -> QCoro::Task<void> {
                co_await model->findSourcesFromChat(u"A"_s);
                *finished = true;
            }(open.model, &done),
            u"test research"_s);
        // The flag is a local variable that the coroutine writes through a pointer, so the test
        // must not go on before it is set.
        QTRY_VERIFY(done);
        QCOMPARE(open.model->chatState().researchHits.size(), 2);
        MindChatColumnPane column(open.model, callbacks);
        column.show();
        column.refresh(u"A"_s, u"Notebook A"_s, QString());
        QTRY_COMPARE(shown<QCheckBox>(column, u"mind-chat-research-hit"_s).size(), 2);
        const QList<QCheckBox *> ticks = shown<QCheckBox>(column, u"mind-chat-research-hit"_s);
        // A hit without a title shows its address in its place.
        QVERIFY(ticks.at(0)->text().startsWith(u"https://a.example\nhttps://a.example"_s));
        // Changing the selection in the model does not redraw this column, which stands outside
        // the window; the refresh after it does.
        open.model->setResearchSelected({});
        column.refresh(u"A"_s, u"Notebook A"_s, QString());
        QTRY_COMPARE(shown<QPushButton>(column, u"mind-chat-research-ingest"_s).size(), 1);
        // Looked up again after each refresh, because a redraw replaces the buttons. The pointer
        // from before would be to a hidden one in its last state.
        auto *ingest = shown<QPushButton>(column, u"mind-chat-research-ingest"_s).value(0);
        QVERIFY(!ingest->isEnabled());
        shown<QCheckBox>(column, u"mind-chat-research-hit"_s).constFirst()->setChecked(true);
        // The selection is kept by address, and the tick writes it to the model at once. The
        // button in hand was drawn without any tick, so the column is refreshed before its state
        // is read again.
        QCOMPARE(open.model->chatState().researchSelected, (QSet<QString> {u"https://a.example"_s}));
        column.refresh(u"A"_s, u"Notebook A"_s, QString());
        QTRY_COMPARE(shown<QPushButton>(column, u"mind-chat-research-ingest"_s).size(), 1);
        ingest = shown<QPushButton>(column, u"mind-chat-research-ingest"_s).value(0);
        QVERIFY(ingest->isEnabled());
        ingest->click();
        QCOMPARE(ingested, QStringList {u"A"_s});
        shown<QPushButton>(column, u"mind-chat-research-dismiss"_s).constFirst()->click();
        // Dismissing clears the hits and the ticks together. Ticks left behind could otherwise
        // belong to results of the next search.
        QVERIFY(open.model->chatState().researchHits.isEmpty());
        QVERIFY(open.model->chatState().researchSelected.isEmpty());
    }

    // What was half typed is replaced, not continued. The starter puts its text in the composer,
    // where it can still be changed.
    void aStarterReplacesTheComposersText()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        open.model->setChatInput(u"half a question"_s);
        auto *starter = open.workspace()->chatColumn()->findChild<QPushButton *>(u"mind-chat-starter"_s);
        QVERIFY(starter);
        starter->click();
        QCOMPARE(open.model->chatInput(), AppLanguageStore::shared().t(u"mind.chat.emptyStarter1"));
    }

    void personaChipsChooseSwitchAndClear()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        MindChatColumnPane *chat = open.workspace()->chatColumn();
        chat->findChild<QPushButton *>(u"mind-chat-configure"_s)->click();
        QVERIFY(chat->shownItems().contains(u"mind-chat-learning-bar"_s));
        // Looks the chip up at each use, so the checks do not depend on whether a choice redraws
        // the bar.
        const auto chip = [chat](const char *name) {
            return chat->findChild<QPushButton *>(u"mind-chat-api-persona-"_s + QString::fromLatin1(name));
        };
        MindChatLearningPrefs &prefs = open.model->learningPrefs();
        QVERIFY(chip("none")->isChecked());
        chip("analyst")->click();
        QCOMPARE(prefs.apiPersonaID(), std::optional(MindChatAPIPersonaID::Analyst));
        QVERIFY(chip("analyst")->isChecked() && !chip("none")->isChecked());
        // A second click on the chosen chip clears the choice. From one persona to another a
        // single click is enough, with no clearing between, and "none" stands for the empty
        // choice: it is checked when no persona is set.
        chip("analyst")->click();
        QCOMPARE(prefs.apiPersonaID(), std::nullopt);
        chip("analyst")->click();
        chip("tutor")->click();
        QCOMPARE(prefs.apiPersonaID(), std::optional(MindChatAPIPersonaID::Tutor));
        chip("none")->click();
        QCOMPARE(prefs.apiPersonaID(), std::nullopt);
        // Busy disables the learning switch, never the chips.
        open.model->setBusy(true);
        QVERIFY(!chat->findChild<QCheckBox *>(u"mind-chat-learning-toggle"_s)->isEnabled());
        QVERIFY(chip("eli5")->isEnabled());
        open.model->setBusy(false);
    }

    // The column has not been shown, since the menu exists once it is refreshed. The entries are
    // triggered last first, so the expected list runs against the menu's order; an action tied to
    // the wrong entry would show up.
    void theExportMenuPassesItsFormat()
    {
        OpenNotebook open;
        const QJsonObject message {{u"id"_s, u"m1"_s}, {u"role"_s, u"assistant"_s}, {u"content"_s, u"Hi"_s},
            {u"created_at"_s, u"2026-12-19T10:00:00Z"_s}};
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}, {message}));
        QList<MindChatExportFormat> exported;
        MindDetailPaneCallbacks callbacks;
        callbacks.exportChat = [&](MindChatExportFormat format) { exported.append(format); };
        MindChatColumnPane chat(open.model, callbacks);
        chat.refresh(u"A"_s, u"Notebook A"_s, QString());
        const QList<QAction *> items = chat.findChild<QToolButton *>(u"mind-chat-export"_s)->menu()->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(2)->text(), u"Notion (.zip)"_s);
        items.at(2)->trigger();
        items.at(0)->trigger();
        QCOMPARE(exported, (QList {MindChatExportFormat::NotionZip, MindChatExportFormat::Markdown}));
    }

    // Thousands are parted by a space whatever mark the locale has: German, which would use dots,
    // gives "1 234 567 ₽". The locale still decides whether to group at all, so under "C" the
    // digits stay together. The minus sign stands before the first group.
    void formatRub_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"en_US"_s << u"0 ₽"_s;
        QTest::newRow("999") << qint64(999) << u"en_US"_s << u"999 ₽"_s;
        QTest::newRow("1000") << qint64(1000) << u"en_US"_s << u"1 000 ₽"_s;
        QTest::newRow("millions") << qint64(1234567) << u"de_DE"_s << u"1 234 567 ₽"_s;
        QTest::newRow("negative") << qint64(-25000) << u"en_US"_s << u"-25 000 ₽"_s;
        QTest::newRow("a locale without grouping") << qint64(1234567) << u"C"_s << u"1234567 ₽"_s;
    }

    void formatRub()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, locale);
        // Qualified for the same reason as above: the slot's own name hides the function.
        QTEST(murmela::formatRub(amount, QLocale(locale)), "text");
    }

    void formatNotebookDate_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QDate>("date");
        // A timestamp that cannot be read gives the current day and not an empty text. One without
        // a zone counts as unreadable, although its date and time are complete.
        const QDate today = QDate::currentDate();
        // Noon UTC is the same day in every zone the tests run in.
        QTest::newRow("fractions") << u"2026-03-05T12:00:00.250Z"_s << AppLanguage::En << QDate(2026, 3, 5);
        QTest::newRow("no fractions") << u"2026-03-05T12:00:00Z"_s << AppLanguage::En << QDate(2026, 3, 5);
        QTest::newRow("German") << u"2026-03-05T12:00:00+00:00"_s << AppLanguage::De << QDate(2026, 3, 5);
        QTest::newRow("empty gives today") << QString() << AppLanguage::En << today;
        QTest::newRow("free text gives today") << u"last week"_s << AppLanguage::Ru << today;
        QTest::newRow("no zone gives today") << u"2026-03-05T12:00:00"_s << AppLanguage::En << today;
    }

    // Looks for the parts of the date and not for one whole text, since their order and
    // punctuation come from the locale's data and differ between languages.
    void formatNotebookDate()
    {
        QFETCH(QString, timestamp);
        QFETCH(AppLanguage, language);
        QFETCH(QDate, date);
        const QString text = murmela::formatNotebookDate(timestamp, language);
        const QLocale locale(toRaw(language));
        // The medium style: the abbreviated month's name, the day and the full year, no weekday.
        QVERIFY2(text.contains(locale.monthName(date.month(), QLocale::ShortFormat)), qPrintable(text));
        QVERIFY2(text.contains(QString::number(date.year())), qPrintable(text));
        QVERIFY2(!text.contains(locale.dayName(date.dayOfWeek(), QLocale::LongFormat)), qPrintable(text));
    }

    void oneSearchGoesOutAfterTypingWithTheTrimmedText()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        const QJsonObject hit {{u"id"_s, u"h1"_s}, {u"notebook_id"_s, u"B"_s}, {u"notebook_title"_s, u"Notebook B"_s},
            {u"source_id"_s, u"B1"_s}, {u"source_title"_s, u"B1"_s}, {u"snippet"_s, u"solar panels"_s},
            {u"relevance"_s, 0.4}};
        rig.fake.addRoute(
            "GET", u"/v1/mind/search"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {hit}}}));
        // The search is not given the rig, yet its requests end up at the rig's fake, so the rig
        // has to be started before.
        MindGlobalSearch search(true);
        QSignalSpy shown(&search, &MindGlobalSearch::resultsChanged);
        // Four changes in one turn, as in fast typing. Each puts the request off again, so a
        // single one goes out, for the last text, with " solar " trimmed to "solar".
        for (const QString &typed : {u"s"_s, u"so"_s, u"sol"_s, u" solar "_s})
            search.setQuery(typed);
        QVERIFY(shown.wait());
        const QList<RecordedRequest> requests = rig.fake.requests("GET", u"/v1/mind/search"_s);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.constFirst().query.queryItemValue(u"q"_s), u"solar"_s);
        QCOMPARE(search.results().size(), 1);

        std::optional<QString> picked;
        search.setOnSelect([&](const MindClient::GlobalSearchResult &result) { picked = result.notebook_id; });
        search.pick(0);
        QCOMPARE(picked, std::optional<QString>(u"B"_s));

        // Only spaces: the list empties without asking the service.
        search.setQuery(u"   "_s);
        // wait() takes a signal that comes after it is called, so a list emptied by a blank query
        // is announced from a later turn too, and not from within setQuery().
        QVERIFY(shown.wait());
        QVERIFY(search.results().isEmpty());
        QCOMPARE(rig.fake.count("GET", u"/v1/mind/search"_s), 1);
    }

    void anAnswerToASupersededQueryIsNotShown()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        // The query serves as the id and the snippet of its own hit, so the id of a shown result
        // tells which request it answers.
        const auto hit = [](const QString &id) {
            return QJsonObject {{u"id"_s, id}, {u"notebook_id"_s, u"A"_s}, {u"notebook_title"_s, u"A"_s},
                {u"source_id"_s, u"A1"_s}, {u"source_title"_s, u"A1"_s}, {u"snippet"_s, id}, {u"relevance"_s, 1}};
        };
        // The older query's answer comes late, after the newer query went out.
        rig.fake.setHandler("GET", u"/v1/mind/search"_s, [&](const RecordedRequest &request) {
            const QString q = request.query.queryItemValue(u"q"_s);
            return FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {hit(q)}}})
                .withDelay(q == u"old"_s ? 1000 : 0);
        });
        MindGlobalSearch search(false);
        QSignalSpy shown(&search, &MindGlobalSearch::resultsChanged);
        QSignalSpy dropped(&search, &MindGlobalSearch::answerDropped);
        search.setQuery(u"old"_s);
        // The first request has to be on its way before the query changes. Typed in the same turn,
        // "old" would be replaced before it was sent, and there would be no late answer to drop.
        QTRY_COMPARE(rig.fake.count("GET", u"/v1/mind/search"_s), 1);
        search.setQuery(u"new"_s);
        // Whichever answer comes first, the older one is dropped and only the newer one shown.
        QTRY_VERIFY(dropped.count() == 1 && !search.results().isEmpty());
        // One change of results in all: the dropped answer neither shows its hits nor announces
        // anything.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(search.results().constFirst().id, u"new"_s);
    }

    void aPickedHitOpensItsNotebookAndClearsTheQuery()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        // With no notebook selected the window goes to the library at once, where the search
        // stands.
        open.model->selectNotebook(std::nullopt);
        QCOMPARE(open.view->currentPane(), u"library"_s);
        const QJsonObject hit {{u"id"_s, u"h1"_s}, {u"notebook_id"_s, u"B"_s}, {u"notebook_title"_s, u"Notebook B"_s},
            {u"source_id"_s, u"B1"_s}, {u"source_title"_s, u"B1"_s}, {u"snippet"_s, u"words"_s}, {u"relevance"_s, 1}};
        open.rig.fake.addRoute(
            "GET", u"/v1/mind/search"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {hit}}}));
        MindLibraryHomePane *home = open.view->router()->libraryHome();
        home->setSearchQuery(u"words"_s);
        QVERIFY(home->findChild<QWidget *>(u"mind-library-search-results"_s)->isVisible());
        QTRY_COMPARE(home->search()->results().size(), 1);
        home->search()->pick(0);
        // The pick sets the selection and empties the query in the same call. The pane follows
        // later, when B's replies are in, so that check alone has to wait.
        QCOMPARE(open.model->selectedID(), std::optional<QString>(u"B"_s));
        QCOMPARE(open.view->router()->state().mindSearchQuery, QString());
        QTRY_COMPARE(open.view->currentPane(), u"notebook"_s);
    }

    void aClickOnANotebookOfTheLibraryOpensIt()
    {
        OpenNotebook open;
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        open.model->selectNotebook(std::nullopt);
        QListView *cards = open.view->router()->libraryHome()->grid()->cards();
        // Waits for B's card to be in the model, found by its identifier and not by its place, so
        // the order of the library does not matter. The [0] below relies on this match.
        QTRY_VERIFY(!cards->model()
                         ->match(cards->model()->index(0, 0), MindLibraryGridView::CardIdentifierRole,
                             u"mind-notebook-card-B"_s, 1, Qt::MatchExactly)
                         .isEmpty());
        const QModelIndex second = cards->model()->match(cards->model()->index(0, 0),
            MindLibraryGridView::CardIdentifierRole, u"mind-notebook-card-B"_s, 1, Qt::MatchExactly)[0];
        // An item view gets its mouse events on its viewport, and visualRect() is given in the
        // viewport's coordinates, so the click goes there and not to the view itself.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(second).center());
        QTRY_COMPARE(open.model->selectedID(), std::optional<QString>(u"B"_s));
        QTRY_COMPARE(open.view->currentPane(), u"notebook"_s);
    }

    // A notebook opened again in the same run reads its studio list again: what was made
    // meanwhile shows without a restart.
    void reopeningANotebookReadsItsStudioListAgain()
    {
        OpenNotebook open;
        QJsonArray items {QJsonObject {{u"id"_s, u"a1"_s}, {u"notebook_id"_s, u"A"_s}, {u"type"_s, u"summary"_s},
            {u"title"_s, u"Summary"_s}, {u"body_text"_s, u"body"_s}, {u"created_at"_s, u"t"_s}}};
        // Takes the list by reference, so what is appended further down is in the next reply. It
        // is set before open(), which then registers an empty list for the same path; the wait for
        // one artifact shows that the handler has to win over that route.
        open.rig.fake.setHandler("GET", u"/v1/mind/notebooks/A/artifacts"_s, [&items](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, items}});
        });
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        QTRY_VERIFY(open.workspace()->studio() && open.workspace()->studio()->artifacts().size() == 1);
        const QPointer<MindStudioView> studio = open.workspace()->studio();
        const int lists = open.rig.fake.count("GET", u"/v1/mind/notebooks/A/artifacts"_s);

        open.model->selectNotebook(std::nullopt);
        // The way back to the library has to be complete before the new artifact appears;
        // otherwise the second opening might not count as one.
        QTRY_COMPARE(open.view->currentPane(), u"library"_s);
        QJsonObject made = items.first().toObject();
        made.insert(u"id"_s, u"a2"_s);
        items.append(made);
        open.model->selectNotebook(u"A"_s);
        QTRY_COMPARE(open.view->currentPane(), u"notebook"_s);
        // Exactly one request more: reopening reads the list again, and does so once.
        QTRY_COMPARE(open.rig.fake.count("GET", u"/v1/mind/notebooks/A/artifacts"_s), lists + 1);
        QTRY_COMPARE(open.workspace()->studio()->artifacts().size(), 2);
        // The studio is kept and filled anew. Had it been replaced, the QPointer would be null or
        // another address, and the comparison would fail.
        QCOMPARE(open.workspace()->studio(), studio.data());
    }

    // The studio asks for its list when its notebook first shows. An answer that comes late leaves
    // alone the error another part of the window shows, in the notebook and back in the library.
    void aLateStudioListLeavesTheWindowsErrorAlone_data()
    {
        QTest::addColumn<bool>("backInTheLibrary");
        QTest::newRow("in the notebook") << false;
        QTest::newRow("back in the library") << true;
    }
    void aLateStudioListLeavesTheWindowsErrorAlone()
    {
        QFETCH(bool, backInTheLibrary);
        OpenNotebook open;
        const QJsonObject artifact {{u"id"_s, u"a1"_s}, {u"notebook_id"_s, u"A"_s}, {u"type"_s, u"summary"_s},
            {u"title"_s, u"Summary"_s}, {u"body_text"_s, u"body"_s}, {u"created_at"_s, u"t"_s}};
        open.rig.fake.setHandler("GET", u"/v1/mind/notebooks/A/artifacts"_s, [artifact](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {artifact}}});
        });
        // Set before open(), because the studio asks while the notebook opens. open() does not
        // wait for this reply and so succeeds while it is held.
        open.rig.fake.holdResponsesTo("GET", u"/v1/mind/notebooks/A/artifacts"_s);
        QVERIFY(open.open({sourceJson(u"s1"_s, u"ready"_s)}));
        QTRY_COMPARE(open.rig.fake.heldCount(), 1);
        const QPointer<MindStudioView> studio = open.workspace()->studio();
        QVERIFY(studio);
        if (backInTheLibrary)
            open.model->selectNotebook(std::nullopt);
        const QString signInRequired = AppLanguageStore::shared().t(u"mind.signInRequired");
        // Without a token, creating a notebook ends in the sign-in message. That puts an error on
        // the window which has nothing to do with the studio, while its list is still outstanding.
        open.rig.host.token.reset();
        detach(open.model->createNotebookFromLibrary(), u"test"_s);
        QTRY_COMPARE(open.model->errorMessage(), std::optional(signInRequired));

        open.rig.fake.releaseHeld();
        // Waits until the studio has taken in the late list, which it does even with the library
        // on screen. Only then can the next check tell whether that success wiped the message.
        QTRY_COMPARE(studio->artifacts().size(), 1);
        QCOMPARE(open.model->errorMessage(), std::optional(signInRequired));
        if (backInTheLibrary) {
            MindLibraryHomePane *home = open.view->router()->libraryHome();
            QVERIFY(home->findChild<QWidget *>(u"mind-library-banner"_s)->isVisible());
            QVERIFY(home->findChild<QPushButton *>(u"mind-library-sign-in"_s)->isVisible());
        }
    }

    void theSignInButtonComesOnlyForTheSignInMessage()
    {
        OpenNotebook open;
        QVERIFY(open.open({}));
        open.model->selectNotebook(std::nullopt);
        MindLibraryHomePane *home = open.view->router()->libraryHome();
        int asked = 0;
        open.view->setSignInHandler([&] { ++asked; });
        auto *banner = home->findChild<QWidget *>(u"mind-library-banner"_s);
        auto *signIn = home->findChild<QPushButton *>(u"mind-library-sign-in"_s);
        QVERIFY(!banner->isVisible());
        // The exact text of the sign-in request gets the button; anything else does not.
        open.rig.host.token.reset();
        detach(open.model->createNotebookFromLibrary(), u"test"_s);
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(open.model->errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.signInRequired")));
        QVERIFY(signIn->isVisible());
        signIn->click();
        QCOMPARE(asked, 1);
        // With the token back the request reaches the service and fails there. The window shows
        // its general line for a failing service and not the "Service down" of the reply, and that
        // line gets no sign-in button.
        open.rig.host.token = u"tok"_s;
        open.rig.fake.addRoute(
            "POST", u"/v1/mind/notebooks"_s, FakeResponse::json(500, QJsonObject {{u"error"_s, u"Service down"_s}}));
        detach(open.model->createNotebookFromLibrary(), u"test"_s);
        // The failure in words, not merely another line: a cleared line is not what this shows.
        QTRY_COMPARE(open.model->errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QVERIFY(banner->isVisible());
        QVERIFY(!signIn->isVisible());
    }

    // A pane styled by a sheet before it stood in the window takes the window's colours under its
    // sheet; adopted again under the same colours and sheet (each show adopts) it is not polished
    // again, while new colours or a new sheet are laid over once more.
    void anAdoptedSheetIsLaidAgainOnlyWhenItsColoursOrSheetChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("laidAgain");
        QTest::newRow("nothing") << u"nothing"_s << false;
        QTest::newRow("the window's colours") << u"colours"_s << true;
        QTest::newRow("the sheet") << u"sheet"_s << true;
        // The appearance after the first adoption: each lays the sheet again.
        QTest::newRow("dark or light") << u"dark"_s << true;
        QTest::newRow("the accent") << u"accent"_s << true;
        QTest::newRow("the look's font") << u"lookFont"_s << true;
        QTest::newRow("the window's font") << u"font"_s << true;
        // Its palette taken from it since, as a polish of the widget does.
        QTest::newRow("the palette it was left with") << u"palette"_s << true;
    }
    void anAdoptedSheetIsLaidAgainOnlyWhenItsColoursOrSheetChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, laidAgain);
        QWidget window;
        // Marks the window as the place from which the widgets below it take their colours. The
        // test uses a bare widget for this, so no notebook or service is involved.
        setMindPaletteRoot(&window);
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x10, 0x14, 0x20));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xf0));
        window.setPalette(dark);
        auto *layout = new QVBoxLayout(&window);
        // Styled and polished on its own, under the application's colours.
        auto *label = new QLabel(u"Title"_s);
        label->setStyleSheet(u"font-weight: bold;"_s);
        // Polished while it has no parent yet, so the sheet is resolved against the application's
        // colours. The check after it makes sure that these differ from the window's; if they were
        // equal, the adoption could not be seen to do anything.
        label->ensurePolished();
        QVERIFY(label->palette().color(QPalette::WindowText) != dark.color(QPalette::WindowText));
        layout->addWidget(label);
        mindAdoptPalette(&window);
        QCOMPARE(label->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));

        // The colour expected at the end. Just the row "colours" changes it; in the row "palette"
        // the label is given the application's palette again, and the second adoption has to bring
        // the window's text colour back.
        QColor ink = dark.color(QPalette::WindowText);
        if (change == u"colours"_s) {
            ink = QColor(0xf5, 0xd0, 0x8a);
            QPalette warmer = dark;
            warmer.setColor(QPalette::WindowText, ink);
            window.setPalette(warmer);
        } else if (change == u"sheet"_s) {
            label->setStyleSheet(u"font-weight: normal;"_s);
        } else if (change == u"palette"_s) {
            label->setPalette(QApplication::palette());
        } else if (change == u"font"_s) {
            QFont larger = window.font();
            larger.setPixelSize(31);
            window.setFont(larger);
        }
        const UiTheme theme = AppearanceStore::shared().theme();
        // Put back by a guard, because a failing check returns from the slot at once and would
        // leave the other appearance to whatever runs next. The look's provider below is cleared
        // the same way.
        const auto restoreTheme = qScopeGuard([theme] { AppearanceStore::shared().apply(theme); });
        if (change == u"dark"_s)
            AppearanceStore::shared().apply(AppearanceStore::shared().isDark() ? UiTheme::Light : UiTheme::Dark);
        const auto restoreLook = qScopeGuard([] { MindEnvironmentLook::setProvider({}); });
        if (change == u"accent"_s || change == u"lookFont"_s) {
            // Gives a look that differs in one thing, the accent or the font, so each row shows
            // that this one alone is enough to have the sheet laid again.
            MindEnvironmentLook::setProvider([change] {
                MindEnvironmentLook look;
                if (change == u"accent"_s)
                    look.accentOverride = QColor(0x12, 0xa0, 0x5c);
                else
                    look.font = [](double size, QFont::Weight weight) {
                        QFont font(u"Serif"_s);
                        font.setPointSizeF(size);
                        font.setWeight(weight);
                        return font;
                    };
                return look;
            });
        }
        int polished = 0;
        EventCounter counter(QEvent::StyleChange, &polished);
        // Installed after the change has been made, since a new sheet or theme sends style changes
        // of its own. Only those of the second adoption are to be counted.
        label->installEventFilter(&counter);
        mindAdoptPalette(&window);
        label->removeEventFilter(&counter);
        // Any number above zero will do, as one laying may send more than one such event. Zero
        // matters for the row "nothing": each show adopts, and polishing every styled widget again
        // each time would be wasted work.
        QCOMPARE(polished > 0, laidAgain);
        QCOMPARE(label->palette().color(QPalette::WindowText), ink);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included after it, as the next line does; without that its meta-object would be
// missing at link time.
MURMELA_TEST_MAIN(TestMindPanes)
#include "tst_mindpanes.moc"
