/*
 * Drives the import panes, the folder picker and the integrations section against a fake HTTP
 * service, one MindWindowRig per test. A test queues or installs answers by method and path, acts
 * through a pane's methods or through buttons found by object name, then checks the recorded
 * requests, the shared bindings (busy flag and error line) and m_completions. Where several
 * answers are queued for one path they are handed out in the order of the addRoute calls, so that
 * order is the script of the test. runTask carries a coroutine to its end, while clicks and folder
 * picks start work that has to be awaited with the QTRY macros.
 */
#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "mind/ingest/FolderImport.h"
#include "mind/ingest/MindAppleNotesExporter.h"
#include "mind/ingest/MindVaultWatch.h"
#include "mind/ui/library/MindNotebookACLView.h"
#include "mind/ui/sources/FolderImportPreviewView.h"
#include "mind/ui/sources/MindAppleNotesImportView.h"
#include "mind/ui/sources/MindFolderIngestPieces.h"
#include "mind/ui/sources/MindIntegrationsSection.h"
#include "mind/ui/sources/MindNotionImportView.h"
#include "mind/ui/sources/MindObsidianImportView.h"
#include "mind/ui/sources/MindPodcastSubscribeView.h"
#include "mind/ui/sources/MindSourcePickerView.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using murmela::test::t;

// Makes the parent folders first, because QFile::open does not create them: "sub/b.MD" in a fresh
// temporary folder needs "sub" to exist. A failed check in here returns from this helper and not
// from the calling test, which runs on with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write counts as a failure. The file is flushed and closed when the QFile goes out of
    // scope, so a scan started after this call sees the full contents.
    QCOMPARE(file.write(bytes), bytes.size());
}

// One source of notebook n1 as the rig makes it. A non-empty action is added under meta, so
// sourceJson("s1", "created") carries meta {"ingest_action": "created"}; with the default the
// rig's record is returned untouched.
QJsonObject sourceJson(const QString &id, const QString &action = {})
{
    QJsonObject source = MindWindowRig::source(u"n1"_s, id);
    if (!action.isEmpty())
        source.insert(u"meta"_s, QJsonObject {{u"ingest_action"_s, action}});
    return source;
}

// The title is a QJsonValue so that a null can mean "no title": the key is then left out of the
// record altogether, and not sent as a JSON null. The feed address is made from the id, which
// keeps the records distinct.
QJsonObject feed(const QString &id, const QString &notebook, const QJsonValue &title)
{
    QJsonObject record {{u"id"_s, id}, {u"notebook_id"_s, notebook}, {u"feed_url"_s, u"https://f/"_s + id},
        {u"enabled"_s, true}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
    if (!title.isNull())
        record.insert(u"title"_s, title);
    return record;
}

// Puts a list into the {"items": [...]} envelope that the listings and the import answers in these
// tests use; items({}) is a successful answer with nothing in it.
QJsonObject items(const QJsonArray &list)
{
    return {{u"items"_s, list}};
}

// Notes handed out as told, or the failure of a bridge that cannot run.
class ScriptedNotesExporter final : public MindAppleNotesExporter
{
public:
    // Empty at first, which drives the "nothing to import" path; a test fills it between two calls
    // to get the other paths from the same pane.
    QList<MindClient::AppleNotesItem> notes;
    // mid() returns what there is when the list is shorter than the limit: 30 notes with a limit
    // of 20 give the first 20, and an empty list gives an empty one without an error.
    QList<MindClient::AppleNotesItem> exportRecent(int limit) override { return notes.mid(0, limit); }
};

} // namespace

// Qt Test runs the test functions on one object of this class, so whatever the members hold would
// leak from test to test if init() did not set them again.
class TestMindIntegrations : public QObject
{
    Q_OBJECT

private:
    // Replaced in init() and dropped in cleanup(). The panes are locals of the test functions, so
    // they are gone before the rig and its fake service are.
    std::unique_ptr<MindWindowRig> m_rig;
    // Counts how often the completion hook ran, which is how a test tells a finished import from a
    // refused one.
    int m_completions = 0;

    // The hooks are given by position: the third is the completion, and the last two, left empty
    // here, read and write the error line (vaultNoteOverTheCapIsNamed fills them). With the empty
    // ones the bindings still hand back the busy flag and the message set on them, and the tests
    // rely on that. The lambda captures this object, which outlives the bindings made in a test.
    MindIntegrationBindings::Hooks countingHooks()
    {
        return {{}, {},
            [this]() -> QCoro::Task<void> {
                ++m_completions;
                // The co_return is what makes this lambda a coroutine; without it the body would
                // run off its end with no Task to return. Nothing is awaited, so the count is
                // already raised when the call returns.
                co_return;
            },
            {}, {}};
    }

private Q_SLOTS:
    // Runs before each test function and again before each data row. English is set because
    // expected texts are looked up in the current language, and one check reads the digits
    // "20,001" with the English group separator. If the rig does not start, the failed check here
    // keeps the test function from running.
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
        m_completions = 0;
    }

    // Also runs after a failed test, so queued answers and recorded requests do not reach the next
    // one.
    void cleanup() { m_rig.reset(); }

    // Pins how the exporter's text is cut into records. A record needs three fields and an end
    // marker after them; a piece without these is dropped in silence, and fields past the third
    // are lost. The separator is not escaped inside a note, so the rows with markers in a name or
    // body fix what comes out then.
    void notesRecords_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("records"); // id|title|body each
        QTest::newRow("no notes") << QString() << QStringList {};
        // The first note's end marker and the second note's start marker touch, with no line break
        // between them, which makes six equals signs in a row.
        QTest::newRow("two notes") << u"===NOTE===a===T===B===END======NOTE===b===U===C===END==="_s
                                   << QStringList {u"a|T|B"_s, u"b|U|C"_s};
        // Nine equals signs after the id: the separator before the title, the one before the body
        // and the opening of the end marker. Both fields are empty, and the record still counts.
        QTest::newRow("empty name and body") << u"===NOTE===a=========END==="_s << QStringList {u"a||"_s};
        QTest::newRow("body with separator") << u"===NOTE===a===T===x===y===END==="_s << QStringList {u"a|T|x"_s};
        // The extra separator shifts the fields: T1 is taken as the title, T2 as the body, and the
        // real body B falls off as a fourth field.
        QTest::newRow("name with separator") << u"===NOTE===a===T1===T2===B===END==="_s << QStringList {u"a|T1|T2"_s};
        QTest::newRow("body with end marker")
            << u"===NOTE===a===T===B1===END===B2===END==="_s << QStringList {u"a|T|B1"_s};
        // The inner start marker opens a new piece. Note a then has no end marker of its own, and
        // the rest, B2, is a single field, so neither gives a record.
        QTest::newRow("body with start marker, short rest")
            << u"===NOTE===a===T===B1===NOTE===B2===END==="_s << QStringList {};
        // The same cut, but the rest has three fields and an end marker, so it comes out as a note
        // with the id x while note a is lost.
        QTest::newRow("body with start marker, full rest")
            << u"===NOTE===a===T===B1===NOTE===x===y===z===END==="_s << QStringList {u"x|y|z"_s};
        QTest::newRow("no end marker") << u"===NOTE===a===T===B"_s << QStringList {};
        QTest::newRow("two fields") << u"===NOTE===a===T===END==="_s << QStringList {};
    }

    // Flattens each record to "id|title|body" so that one comparison covers number, order and
    // contents. A missing id is written as "-", which keeps it apart from an id that is present
    // but empty.
    void notesRecords()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, records);
        QStringList parsed;
        for (const MindClient::AppleNotesItem &item : MindAppleNotesExporter::parseOutput(output))
            parsed.append(item.id.value_or(u"-"_s) + u'|' + item.title + u'|' + item.body);
        QCOMPARE(parsed, records);
    }

    // Linux has no notes application to read: the press says so and sends nothing.
    void notesPaneShowsTheBridgeError()
    {
        MindIntegrationBindings bindings(countingHooks());
        // A message left by something else, so that the later check proves the press replaced it.
        bindings.setErrorMessage(u"earlier"_s);
        // No exporter is passed, unlike in notesPaneImports, so the press has to go through the
        // pane's default one.
        MindAppleNotesImportView pane(u"n1"_s, bindings);
        // First the exporter alone: it has to throw an Error with this domain and code. QFAIL
        // returns from the test, so a call that does not throw ends it here.
        try {
            MindAppleNotesExporter::platform().exportRecent(20);
            QFAIL("the export should fail");
        } catch (const Error &error) {
            QCOMPARE(error.domain(), u"MindAppleNotes"_s);
            QCOMPARE(error.code(), 1);
        }
        pane.findChild<QPushButton *>(u"mindAppleNotesImport"_s)->click();
        // The click only starts the work, hence the wait. Comparing optionals keeps "no message"
        // apart from an empty message.
        QTRY_COMPARE(bindings.errorMessage(), std::optional(t(u"mind.appleNotes.unavailable")));
        QVERIFY(!bindings.busy());
        // The failure comes before the upload: no request went out and no completion ran.
        QCOMPARE(m_rig->fake.count("POST", u"/v1/mind/notebooks/n1/apple-notes/import"_s), 0);
        QCOMPARE(m_completions, 0);
    }

    // One pane, three calls: nothing to export, a refused upload, an accepted upload. The first
    // call must not send a request, or it would use up the queued 500 and the second call would
    // succeed.
    void notesPaneImports()
    {
        // Answers in turn: a refusal, then the sources.
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/apple-notes/import"_s,
            FakeResponse::json(500, QJsonObject {{u"error"_s, u"import down"_s}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/apple-notes/import"_s,
            FakeResponse::json(200, items({sourceJson(u"s1"_s)})));
        MindIntegrationBindings bindings(countingHooks());
        ScriptedNotesExporter exporter;
        MindAppleNotesImportView pane(u"n1"_s, bindings, &exporter);
        runTask(pane.importNotes());
        QCOMPARE(bindings.errorMessage(), std::optional(t(u"mind.appleNotes.empty")));
        // 30 notes are more than the pane asks for, so the size check at the end shows that the
        // limit reaches the exporter.
        for (int i = 0; i < 30; ++i)
            exporter.notes.append({u"id%1"_s.arg(i), u"T%1"_s.arg(i), u"B"_s});
        runTask(pane.importNotes());
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QCOMPARE(m_completions, 0);
        runTask(pane.importNotes());
        // The successful call also has to remove the message that the failed one left behind.
        QCOMPARE(bindings.errorMessage(), std::nullopt);
        QCOMPARE(m_completions, 1);
        QVERIFY(!bindings.busy());
        // The last request is the accepted one; the refused upload was recorded before it.
        const QJsonArray sent = m_rig->fake.requests("POST", u"/v1/mind/notebooks/n1/apple-notes/import"_s)
                                    .last()
                                    .jsonBody()
                                    .value(u"items"_s)
                                    .toArray();
        // The list is cut at its end and not at its start: the first note sent is still T0.
        QCOMPARE(sent.size(), MindAppleNotesImportView::kNoteLimit);
        QCOMPARE(sent.first().toObject().value(u"title"_s).toString(), u"T0"_s);
    }

    // Signed out: nothing changes and nothing is sent, for every pane.
    void signedOutPanesDoNothing()
    {
        // Without a token the host counts as signed out. It is taken away before the panes are
        // built, so they do not see a signed-in state at any point.
        m_rig->host.token.reset();
        MindIntegrationBindings bindings(countingHooks());
        ScriptedNotesExporter exporter;
        // One note is ready, so the missing request comes from the missing token and not from an
        // empty export.
        exporter.notes.append({u"a"_s, u"T"_s, u"B"_s});
        MindAppleNotesImportView notes(u"n1"_s, bindings, &exporter);
        MindNotionImportView notion(u"n1"_s, bindings);
        MindPodcastSubscribeView podcasts(u"n1"_s, bindings);
        runTask(notes.importNotes());
        runTask(notion.loadPages());
        runTask(podcasts.subscribe());
        runTask(podcasts.reload());
        QCOMPARE(bindings.errorMessage(), std::nullopt);
        QVERIFY(!bindings.busy());
        // With no arguments requests() covers all methods and paths, so a call to an unexpected
        // address would show here too.
        QCOMPARE(m_rig->fake.requests().size(), 0);
    }

    // The script: a listing with two pages, then an empty one; an import that fails with 502, then
    // one that succeeds. The pane is carried through load, failed import, retry, no choice and
    // empty listing without being built anew.
    void notionListsAndImports()
    {
        m_rig->fake.addRoute("POST", u"/v1/mind/notion/pages"_s,
            FakeResponse::json(200,
                items({QJsonObject {{u"id"_s, u"p1"_s}, {u"title"_s, u"Plan"_s}},
                    QJsonObject {{u"id"_s, u"p2"_s}, {u"title"_s, u"Notes"_s}}})));
        m_rig->fake.addRoute("POST", u"/v1/mind/notion/pages"_s, FakeResponse::json(200, items({})));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/notion/import"_s,
            FakeResponse::json(502, QJsonObject {{u"error"_s, u"Notion did not answer"_s}}));
        m_rig->fake.addRoute(
            "POST", u"/v1/mind/notebooks/n1/notion/import"_s, FakeResponse::json(200, sourceJson(u"s1"_s)));
        MindIntegrationBindings bindings(countingHooks());
        MindNotionImportView pane(u"n1"_s, bindings);
        // The pane has to be shown because isVisible() is true only for a widget whose parents are
        // on screen as well; isHidden() further down looks at the widget's own state.
        pane.show();
        auto *list = pane.findChild<QPushButton *>(u"mindNotionList"_s);
        auto *import = pane.findChild<QPushButton *>(u"mindNotionImport"_s);
        auto *picker = pane.findChild<QComboBox *>(u"mindNotionPicker"_s);
        QVERIFY(!list->isEnabled());
        QVERIFY(picker->isHidden() && import->isHidden());
        // Blanks count as typed and go as they are.
        auto *token = pane.findChild<QLineEdit *>(u"mindNotionToken"_s);
        QCOMPARE(token->echoMode(), QLineEdit::Password);
        token->setText(u"  "_s);
        QVERIFY(list->isEnabled());
        runTask(pane.loadPages());
        QCOMPARE(m_rig->fake.requests("POST", u"/v1/mind/notion/pages"_s)
                     .first()
                     .jsonBody()
                     .value(u"integration_token"_s)
                     .toString(),
            u"  "_s);
        // After a load the first page is chosen without any action by the user.
        QCOMPARE(pane.selectedPageID(), std::optional(u"p1"_s));
        QVERIFY(picker->isVisible() && import->isVisible());
        // Two pages and the leading entry that stands for no page make three.
        QCOMPARE(picker->count(), 3);
        // A failed import keeps the list and the choice; the next press retries it.
        runTask(pane.importPage(u"p1"_s));
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QCOMPARE(pane.pages().size(), 2);
        QCOMPARE(pane.selectedPageID(), std::optional(u"p1"_s));
        QCOMPARE(m_completions, 0);
        import->click();
        QTRY_COMPARE(m_completions, 1);
        // Awaited on its own, since the completion may be counted a little before the flag is
        // dropped.
        QTRY_VERIFY(!bindings.busy());
        QCOMPARE(bindings.errorMessage(), std::nullopt);
        const QJsonObject body
            = m_rig->fake.requests("POST", u"/v1/mind/notebooks/n1/notion/import"_s).last().jsonBody();
        QCOMPARE(body.value(u"page_id"_s).toString(), u"p1"_s);
        // The picker's first entry is no page.
        Q_EMIT picker->activated(0);
        QVERIFY(!pane.selectedPageID());
        QVERIFY(import->isHidden());
        // An empty listing hides the picker and clears an earlier error.
        bindings.setErrorMessage(u"earlier"_s);
        runTask(pane.loadPages());
        QVERIFY(picker->isHidden());
        QCOMPARE(bindings.errorMessage(), std::nullopt);
    }

    // A refused batch is shown and sent again at the next sync; an accepted one is not.
    void vaultFailedUploadGoesAgain()
    {
        // Four files, of which two may go out: the extension matches in either case (a.md, b.MD),
        // while a file under a folder whose name begins with a dot and a file of another type stay
        // behind.
        QTemporaryDir vault;
        writeFile(vault.filePath(u"a.md"_s), "alpha");
        writeFile(vault.filePath(u"sub/b.MD"_s), "beta");
        writeFile(vault.filePath(u".obsidian/c.md"_s), "hidden");
        writeFile(vault.filePath(u"d.txt"_s), "text");
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/obsidian/import"_s,
            FakeResponse::json(503, QJsonObject {{u"error"_s, u"busy"_s}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/obsidian/import"_s,
            FakeResponse::json(200, items({sourceJson(u"s1"_s), sourceJson(u"s2"_s)})));
        MindIntegrationBindings bindings(countingHooks());
        MindObsidianImportView pane(u"n1"_s, u"Notebook"_s, bindings);
        // Takes the place of the folder dialog and calls back at once, so the vault is set by the
        // time click() returns. The lambda refers to the temporary folder, which is declared
        // before the pane and so outlives it.
        pane.setFolderChooser([&](QWidget *, const QString &, const QString &, std::function<void(QString)> done) {
            done(vault.path());
        });
        pane.show();
        auto *sync = pane.findChild<QPushButton *>(u"mindObsidianSync"_s);
        QVERIFY(sync->isHidden());
        pane.findChild<QPushButton *>(u"mindObsidianChoose"_s)->click();
        QCOMPARE(pane.vaultPath(), std::optional(vault.path()));
        QVERIFY(sync->isVisible());
        // Choosing a folder starts the watcher but does not send anything by itself; the first
        // request comes from the sync below.
        QVERIFY(pane.watcher().isRunning());
        QCOMPARE(m_rig->fake.requests().size(), 0);
        runTask(pane.syncVault());
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.busy")));
        QVERIFY(!bindings.busy());
        // The failed sync must not be shown as a last sync.
        QVERIFY(pane.findChild<QLabel *>(u"mindObsidianLastSync"_s)->isHidden());
        runTask(pane.syncVault());
        const QList<RecordedRequest> sent = m_rig->fake.requests("POST", u"/v1/mind/notebooks/n1/obsidian/import"_s);
        QCOMPARE(sent.size(), 2);
        // The second request repeats the first one whole. This holds only if files are marked as
        // sent after the service has accepted them; marked earlier, the retry would find nothing
        // to send.
        QCOMPARE(sent.at(1).jsonBody(), sent.at(0).jsonBody());
        QStringList paths;
        for (const QJsonValue &file : sent.at(1).jsonBody().value(u"files"_s).toArray())
            paths.append(file.toObject().value(u"path"_s).toString());
        // Sorted because the order of the files inside the request is not what is checked here.
        paths.sort();
        QCOMPARE(paths, (QStringList {u"a.md"_s, u"sub/b.MD"_s}));
        QCOMPARE(bindings.errorMessage(), std::nullopt);
        QCOMPARE(m_completions, 1);
        QVERIFY(pane.findChild<QLabel *>(u"mindObsidianLastSync"_s)->isVisible());
        // Nothing changed: no request, no completion.
        runTask(pane.syncVault());
        // Still the two requests from before: the accepted files are remembered, and the unchanged
        // folder gives an empty batch, which is not sent.
        QCOMPARE(m_rig->fake.count("POST", u"/v1/mind/notebooks/n1/obsidian/import"_s), 2);
        QCOMPARE(m_completions, 1);
        // Off screen the timer stops; back on screen it runs again.
        pane.hide();
        QVERIFY(!pane.watcher().isRunning());
        pane.show();
        QVERIFY(pane.watcher().isRunning());
    }

    // A note over the size cap is named after Sync now, also once the reload that follows a sync
    // has cleared the line it found (as the window's does).
    void vaultNoteOverTheCapIsNamed()
    {
        QTemporaryDir vault;
        writeFile(vault.filePath(u"a.md"_s), "alpha");
        writeFile(vault.filePath(u"b.md"_s), "beta");
        QFile big(vault.filePath(u"big.md"_s));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Sets the size, 220,200,960 bytes, without writing that much data, so the test stays fast
        // and on common Linux file systems takes hardly any disk space.
        QVERIFY(big.resize(210LL * 1024 * 1024));
        big.close();
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/obsidian/import"_s,
            FakeResponse::json(200, items({sourceJson(u"s1"_s), sourceJson(u"s2"_s)})));
        // Stands for the window's own error line, kept outside the bindings: the last two hooks
        // read and write it, and the completion hook clears it.
        std::optional<QString> line;
        MindIntegrationBindings bindings({{}, {},
            [&line]() -> QCoro::Task<void> {
                // A load that went well clears the line it found when it began.
                line.reset();
                co_return;
            },
            [&line] { return line; }, [&line](std::optional<QString> message) { line = std::move(message); }});
        MindObsidianImportView pane(u"n1"_s, u"Notebook"_s, bindings);
        pane.useVault(vault.path());
        runTask(pane.syncVault());
        // The two small notes still go out; the large one does not stop the batch.
        QCOMPARE(m_rig->fake.count("POST", u"/v1/mind/notebooks/n1/obsidian/import"_s), 1);
        // The completion hook has set the line to nothing by now, so the text can be here only
        // because the pane puts it there after the completion, too.
        QCOMPARE(line, std::optional(FolderScan::overCapText(u"big.md"_s, MindObsidianVaultWatch::kMaxNoteBytes)));
    }

    // A tick while another operation holds the shared flag leaves the flag to it.
    void vaultTickLeavesAnotherOperationsBusyFlag()
    {
        QTemporaryDir vault;
        writeFile(vault.filePath(u"a.md"_s), "alpha");
        MindIntegrationBindings bindings(countingHooks());
        MindObsidianImportView pane(u"n1"_s, u"Notebook"_s, bindings);
        pane.useVault(vault.path());
        // Stands for another pane's operation that is still running; the note in the vault gives
        // the sync something it could send.
        bindings.setBusy(true);
        runTask(pane.syncVault());
        // Had the sync cleared the flag on its way out, the other operation would look finished
        // while it still runs.
        QVERIFY(bindings.busy());
        QCOMPARE(m_rig->fake.requests().size(), 0);
    }

    void podcastsListSubscribeAndPoll()
    {
        // The list on show and after the subscription, then a failure.
        const FakeResponse listed = FakeResponse::json(200,
            items({feed(u"f1"_s, u"n1"_s, u"Daily (podcast)"_s), feed(u"f2"_s, u"n2"_s, u"Other (podcast)"_s),
                feed(u"f3"_s, u"n1"_s, u"Blog"_s), feed(u"f4"_s, u"n1"_s, u"Weekly (Podcast)"_s),
                feed(u"f5"_s, u"n1"_s, QJsonValue())}));
        m_rig->fake.addRoute("GET", u"/v1/mind/rss"_s, listed);
        m_rig->fake.addRoute("GET", u"/v1/mind/rss"_s, listed);
        m_rig->fake.addRoute("GET", u"/v1/mind/rss"_s, FakeResponse::json(500, QJsonObject {}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/podcast/subscribe"_s,
            FakeResponse::json(400, QJsonObject {{u"error"_s, u"not a feed"_s}}));
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks/n1/podcast/subscribe"_s,
            FakeResponse::json(200, feed(u"f6"_s, u"n1"_s, u"New (podcast)"_s)));
        m_rig->fake.addRoute(
            "POST", u"/v1/mind/podcast/f1/poll"_s, FakeResponse::json(200, QJsonObject {{u"ingested"_s, 3}}));
        MindIntegrationBindings bindings(countingHooks());
        MindPodcastSubscribeView pane(u"n1"_s, bindings);
        pane.show();
        // The first list is fetched without a reload() call in the test, so it has to be awaited.
        QTRY_COMPARE(pane.feeds().size(), 5);
        QCOMPARE(pane.podcasts().size(), 1);
        QTRY_COMPARE(pane.findChildren<QPushButton *>(u"mindPodcastPoll"_s).size(), 1);
        auto *address = pane.findChild<QLineEdit *>(u"mindPodcastAddress"_s);
        auto *subscribe = pane.findChild<QPushButton *>(u"mindPodcastSubscribe"_s);
        address->setText(u"   "_s);
        // Blanks alone do not count as an address here, while the Notion pane takes them as a
        // token.
        QVERIFY(!subscribe->isEnabled());
        address->setText(u"  https://pod/feed  "_s);
        QVERIFY(subscribe->isEnabled());
        runTask(pane.subscribe());
        QCOMPARE(bindings.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.refused")));
        // After a refusal the text stays as typed, blanks included, so the user can correct it and
        // press again.
        QCOMPARE(address->text(), u"  https://pod/feed  "_s);
        // Taken here so that the next checks count only the listings that follow.
        const int lists = m_rig->fake.count("GET", u"/v1/mind/rss"_s);
        runTask(pane.subscribe());
        QCOMPARE(m_rig->fake.requests("POST", u"/v1/mind/notebooks/n1/podcast/subscribe"_s)
                     .last()
                     .jsonBody()
                     .value(u"feed_url"_s)
                     .toString(),
            u"https://pod/feed"_s);
        // Success empties the field and fetches the list once more; the address itself went out
        // without the blanks around it.
        QVERIFY(address->text().isEmpty());
        QCOMPARE(m_rig->fake.count("GET", u"/v1/mind/rss"_s), lists + 1);
        QCOMPARE(bindings.errorMessage(), std::nullopt);
        pane.findChildren<QPushButton *>(u"mindPodcastPoll"_s).first()->click();
        QTRY_COMPARE(m_rig->fake.count("POST", u"/v1/mind/podcast/f1/poll"_s), 1);
        QTRY_VERIFY(!bindings.busy());
        // Polling a feed does not fetch the list again.
        QCOMPARE(m_rig->fake.count("GET", u"/v1/mind/rss"_s), lists + 1);
        // Neither the subscription nor the poll runs the completion hook; in this pane the new
        // list is the whole result.
        QCOMPARE(m_completions, 0);
        // A list that cannot be had is shown empty, silently.
        runTask(pane.reload());
        QVERIFY(pane.feeds().isEmpty());
        QCOMPARE(bindings.errorMessage(), std::nullopt);
    }

    // The preview's marks on a fixture folder with a low cap; a link never comes in.
    void folderPreviewShowsCapDuplicatesAndLinks()
    {
        QTemporaryDir folder;
        // The builder below gets a cap of 5 bytes: this file has exactly 5 and passes, big.md has
        // 6 and does not. "old/notes.txt" is the duplicate: same name apart from case, although
        // its contents differ.
        writeFile(folder.filePath(u"Notes.TXT"_s), "12345");
        writeFile(folder.filePath(u"old/notes.txt"_s), "1234");
        writeFile(folder.filePath(u"big.md"_s), "123456");
        writeFile(folder.filePath(u"a/b/c.md"_s), "x");
        QTemporaryDir outside;
        writeFile(outside.filePath(u"secret.md"_s), "secret");
        // The link points to a file outside the chosen folder. It must be missing from the rows,
        // or a file the user did not pick could be uploaded.
        QVERIFY(QFile::link(outside.filePath(u"secret.md"_s), folder.filePath(u"link.md"_s)));
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/sources"_s, FakeResponse::json(200, items({})));
        MindIntegrationBindings bindings(countingHooks());
        MindSourcePickerView pane(u"n1"_s, bindings);
        // The real scan with a low cap, so files of a few bytes are enough to reach it.
        pane.picker().setBuilder([](const QString &path, const ScanProgress &progress) {
            return FolderImportPreviewBuilder::build(path, 5, progress);
        });
        pane.picker().pickFolder(folder.path());
        QTRY_VERIFY(!pane.picker().previewScanning());
        // A reference and not a copy: the checks further down read the same list after each click
        // and see the new selection.
        const QList<FolderImportItem> &rows = pane.picker().items();
        QStringList paths;
        for (const FolderImportItem &row : rows)
            paths.append(row.relativePath);
        // Sorted without regard to case. In plain byte order "Notes.TXT" would come first, since
        // capitals sort before small letters.
        QCOMPARE(paths, (QStringList {u"a/b/c.md"_s, u"big.md"_s, u"Notes.TXT"_s, u"old/notes.txt"_s}));
        FolderImportPreviewView *preview = pane.preview();
        auto *summary = preview->findChild<QLabel *>(u"mindFolderPreviewSummary"_s);
        // Three of four: big.md is listed but not selected.
        QCOMPARE(
            summary->text(), AppLanguageStore::fillPlaceholders(t(u"mind.folderPreview.summary"), {u"3"_s, u"4"_s}));
        // Exactly the cap passes, one byte more is disabled with the reason as its tooltip.
        const QModelIndex big = preview->model()->index(1);
        QVERIFY(rows.at(1).isDisabled && !rows.at(1).isSelected);
        QVERIFY(!preview->model()->data(big, Qt::ToolTipRole).toString().isEmpty());
        QVERIFY(!rows.at(2).isDisabled && rows.at(2).isSelected);
        // Toggling a disabled row has no effect; it cannot be selected this way.
        preview->model()->toggle(1);
        QVERIFY(!rows.at(1).isSelected);
        QVERIFY(!preview->findChild<QPushButton *>(u"mindFolderPreviewDeselectDupes"_s)->isHidden());
        QVERIFY(!preview->findChild<QLabel *>(u"mindFolderPreviewDupeHint"_s)->isHidden());
        preview->findChild<QPushButton *>(u"mindFolderPreviewDeselectDupes"_s)->click();
        // Of the two equal names the first in list order stays selected, "Notes.TXT" at 2, and the
        // later one at 3 is dropped. With "a/b/c.md" that leaves two files, the number in the
        // button's title.
        QVERIFY(rows.at(2).isSelected && !rows.at(3).isSelected);
        QCOMPARE(pane.uploadButtonTitle(), uiCountText(u"mind.folderPreview.uploadSelected", 2));
        preview->findChild<QPushButton *>(u"mindFolderPreviewSelectNone"_s)->click();
        // With nothing selected the title falls back to the one without a number, and the button
        // is disabled.
        QCOMPARE(pane.uploadButtonTitle(), t(u"mind.cloud.ingestFolder"));
        QVERIFY(!pane.findChild<QPushButton *>(u"mindCloudUpload"_s)->isEnabled());
        preview->findChild<QPushButton *>(u"mindFolderPreviewSelectAll"_s)->click();
        // Selecting all brings the duplicate back but still leaves out the row over the cap.
        QVERIFY(rows.at(0).isSelected && !rows.at(1).isSelected && rows.at(3).isSelected);
        // The depth counts the folders above the file: "a/b/c.md" lies below two.
        QCOMPARE(rows.at(0).depth, 2);
    }

    void folderPreviewErrorsReachTheErrorLine()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/sources"_s, FakeResponse::json(200, items({})));
        MindIntegrationBindings bindings(countingHooks());
        MindSourcePickerView pane(u"n1"_s, bindings);
        // Throws at once with a found count of 20,001 against a limit of 20,000, which spares the
        // test from making that many files. The folder's contents do not matter to this builder.
        pane.picker().setBuilder([](const QString &, const ScanProgress &) -> QList<FolderImportItem> {
            throw FolderImportError(20'001, 20'000);
        });
        QTemporaryDir folder;
        pane.picker().pickFolder(folder.path());
        QTRY_VERIFY(!pane.picker().previewScanning());
        QCOMPARE(bindings.errorMessage().value_or(QString()), FolderImportError(20'001, 20'000).message());
        // The count is shown with a group separator, which relies on the English set in init().
        QVERIFY(bindings.errorMessage()->contains(u"20,001"_s));
        QVERIFY(pane.preview()->isHidden());
        // An empty folder says so.
        pane.picker().setBuilder([](const QString &path, const ScanProgress &progress) {
            return FolderImportPreviewBuilder::build(path, FolderScan::kMaxUploadBytes, progress);
        });
        // Scans the folder picked before with the new builder; the folder is not passed again.
        pane.picker().reloadPreview();
        QTRY_VERIFY(!pane.picker().previewScanning());
        QCOMPARE(bindings.errorMessage(), std::optional(t(u"mind.cloud.error.empty")));
    }

    // One file refused: the summary counts it as failed, the others are in, and the folder's rows
    // are all there again for another try.
    void folderUploadSaysWhatFailed()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath(u"good.md"_s), "good");
        writeFile(folder.filePath(u"bad.md"_s), "bad");
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/sources"_s, FakeResponse::json(200, items({})));
        // The answer depends on the file name in the multipart body and not on the order of the
        // requests, so the result is the same whichever file goes first.
        m_rig->fake.setHandler("POST", u"/v1/mind/notebooks/n1/sources"_s, [](const RecordedRequest &request) {
            if (request.body.contains("filename=\"bad.md\""))
                return FakeResponse::json(400, QJsonObject {{u"error"_s, u"cannot read"_s}});
            return FakeResponse::json(201, sourceJson(u"s1"_s, u"created"_s));
        });
        MindIntegrationBindings bindings(countingHooks());
        MindSourcePickerView pane(u"n1"_s, bindings);
        pane.picker().setUploadEnvironment(noUploadWaits());
        pane.show();
        pane.picker().pickFolder(folder.path());
        QTRY_VERIFY(!pane.picker().previewScanning());
        QCOMPARE(pane.picker().items().size(), 2);
        auto *upload = pane.findChild<QPushButton *>(u"mindCloudUpload"_s);
        QVERIFY(upload->isEnabled());
        upload->click();
        QTRY_VERIFY(pane.picker().ingestSummary().has_value());
        // One upload was answered with the action "created" and one was refused, so the first and
        // the fourth count are 1. The toast below shows the four counts in the same order.
        QCOMPARE(pane.picker().ingestSummary()->summary(), (IngestBatchSummary {1, 0, 0, 1, {}}));
        QTRY_COMPARE(m_completions, 1);
        QTRY_VERIFY(!bindings.busy());
        auto *toast = pane.findChild<IngestSummaryToast *>();
        QVERIFY(toast);
        QCOMPARE(toast->findChild<QLabel *>(u"mindIngestSummaryCounts"_s)->text(),
            AppLanguageStore::fillPlaceholders(t(u"mind.ingestSummary.toast"), {u"1"_s, u"0"_s, u"0"_s, u"1"_s}));
        // The folder is scanned again after the upload, and until that is over the rows cannot be
        // relied on.
        QTRY_VERIFY(!pane.picker().previewScanning());
        QCOMPARE(pane.picker().items().size(), 2);
        auto *bar = pane.findChild<QProgressBar *>(u"mindCloudIngestProgress"_s);
        // The bar runs to the number of files in the batch, the failed one included.
        QCOMPARE(bar->maximum(), 2);
        // Another press sends only the file that failed.
        QCOMPARE(pane.picker().selectedUploadCount(), 1);
        // This wait is needed: click() on a disabled button does nothing, and the count below
        // would stay at 2.
        QTRY_VERIFY(upload->isEnabled());
        upload->click();
        QTRY_COMPARE(m_rig->fake.count("POST", u"/v1/mind/notebooks/n1/sources"_s), 3);
        QTRY_VERIFY(!bindings.busy());
        // Two requests from the first press and one from the second. The name good.md may appear
        // in just one of the three bodies, which shows that the accepted file is not sent twice.
        int goodSent = 0;
        for (const RecordedRequest &request : m_rig->fake.requests("POST", u"/v1/mind/notebooks/n1/sources"_s))
            goodSent += request.body.contains("filename=\"good.md\"") ? 1 : 0;
        QCOMPARE(goodSent, 1);
    }

    void folderProviderHubLink()
    {
        MindIntegrationBindings bindings(countingHooks());
        MindSourcePickerView pane(u"n1"_s, bindings);
        // There is no page to link to until a provider is chosen; the link is made from that
        // choice and the notebook's id.
        QVERIFY(!pane.hubLink());
        pane.findChild<QPushButton *>(u"mindCloudProvider_dropbox"_s)->click();
        QCOMPARE(pane.picker().provider(), CloudProvider::dropbox);
        const std::optional<QUrl> link = pane.hubLink();
        QVERIFY(link);
        // The parameters are read one by one, so their order in the address is free.
        QCOMPARE(QUrlQuery(*link).queryItemValue(u"addSources"_s), u"cloud"_s);
        QCOMPARE(QUrlQuery(*link).queryItemValue(u"id"_s), u"n1"_s);
    }

    void dedupAndToastPieces()
    {
        FolderDedupOptionsView dedup;
        // Set up before the counts are changed. The single signal at the end therefore also shows
        // that setIndexedCount() does not report a change of policy.
        QSignalSpy picked(&dedup, &FolderDedupOptionsView::policyChanged);
        auto *hint = dedup.findChild<QLabel *>(u"mind-dedup-preflight-hint"_s);
        dedup.setIndexedCount(0);
        QVERIFY(hint->isHidden());
        dedup.setIndexedCount(1);
        QVERIFY(!hint->isHidden());
        dedup.findChild<QPushButton *>(u"mindDedup_replace"_s)->click();
        QCOMPARE(dedup.policy(), MindDedupPolicy::replace);
        QCOMPARE(picked.size(), 1);

        // One file was skipped, but no pair says which, so there is nothing to unfold and the
        // toggle is not made.
        IngestSummaryToast plain(IngestBatchSummary {0, 1, 0, 0, {}});
        QVERIFY(!plain.findChild<QPushButton *>(u"mindIngestSummaryToggle"_s));
        // Both pairs name the same file with different sources, so a file name alone does not
        // identify a skipped entry.
        IngestSummaryToast pairs(
            IngestBatchSummary {0, 2, 0, 0, {{u"a.md"_s, u"s1"_s, u"First"_s}, {u"a.md"_s, u"s2"_s, u"Second"_s}}});
        auto *toggle = pairs.findChild<QPushButton *>(u"mindIngestSummaryToggle"_s);
        QCOMPARE(toggle->text(), t(u"mind.ingestSummary.showSkipped"));
        toggle->click();
        QVERIFY(pairs.showSkipped());
        QCOMPARE(toggle->text(), t(u"mind.ingestSummary.hideSkipped"));
        toggle->click();
        QVERIFY(!pairs.showSkipped());
    }

    // The section over the window's model: shut at first and while offline, the shared flag
    // disabling all but the access list, the access list given the notebook's role.
    void sectionHostsThePanes()
    {
        m_rig->library({u"n1"_s});
        MindWindowModel model(m_rig->stores());
        model.start();
        QTRY_VERIFY(!model.loading() && model.notebooks().size() == 1);
        model.selectNotebook(u"n1"_s);
        // The section is built over a settled model: notebook open, its source loaded, nothing
        // running. Otherwise a late load could change the flag that the checks below set and read.
        QTRY_VERIFY(model.selectedID() == u"n1"_s && model.sources().size() == 1 && !model.busy());
        MindIntegrationsSection section(model);
        section.show();
        QCOMPARE(section.notebookID(), std::optional(u"n1"_s));
        QVERIFY(!section.expanded());
        QVERIFY(section.notesPane()->isHidden() || !section.notesPane()->isVisible());
        section.findChild<QToolButton *>(u"mindIntegrationsHeader"_s)->click();
        QVERIFY(section.expanded());
        QVERIFY(section.notesPane()->isVisible());
        QVERIFY(section.accessPane());

        model.setBusy(true);
        QVERIFY(!section.notionPane()->isEnabled());
        QVERIFY(!section.podcastPane()->isEnabled());
        // The access list does not follow the shared flag, so it stays usable while an import
        // runs.
        QVERIFY(section.accessPane()->isEnabled());
        model.setBusy(false);
        QVERIFY(section.notionPane()->isEnabled());

        // The notes application's error lands in the section's error line.
        section.notesPane()->findChild<QPushButton *>(u"mindAppleNotesImport"_s)->click();
        auto *error = section.findChild<QLabel *>(u"mindIntegrationsError"_s);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), t(u"mind.appleNotes.unavailable"));
        QVERIFY(!model.busy());

        // After an import the open notebook and then the list are loaded again.
        const int details = m_rig->fake.count("GET", u"/v1/mind/notebooks/n1"_s);
        const int lists = m_rig->fake.count("GET", u"/v1/mind/notebooks"_s);
        // Runs the step that comes after a successful import, without importing anything.
        runTask(section.bindings().complete());
        QVERIFY(m_rig->fake.count("GET", u"/v1/mind/notebooks/n1"_s) > details);
        QVERIFY(m_rig->fake.count("GET", u"/v1/mind/notebooks"_s) > lists);

        // Inside the sheet its group opens and closes the panes, and its error line speaks.
        section.setExpanded(false);
        section.setEmbedded(true);
        // Embedded, the section shows its panes although it was just set to be shut: the
        // surrounding sheet decides that, and the section's own header and error line give way.
        QVERIFY(section.notesPane()->isVisible());
        QVERIFY(!section.findChild<QToolButton *>(u"mindIntegrationsHeader"_s)->isVisible());
        QVERIFY(!error->isVisible());
        section.setEmbedded(false);

        // Shown from the offline copy: the group shuts and cannot be opened.
        m_rig->fake.setHandler(
            "GET", u"/v1/mind/notebooks/n1"_s, [](const RecordedRequest &) { return FakeResponse::hungUp(); });
        runTask(model.loadDetail(u"n1"_s));
        QVERIFY(model.showingOffline());
        auto *header = section.findChild<QToolButton *>(u"mindIntegrationsHeader"_s);
        QVERIFY(!header->isEnabled());
        QVERIFY(!section.notesPane()->isVisible());
    }
};

// Supplies main() for this suite. The moc include that follows is needed because a class with
// Q_OBJECT is defined in this .cpp and not in a header.
MURMELA_TEST_MAIN(TestMindIntegrations)
#include "tst_mindintegrations.moc"
