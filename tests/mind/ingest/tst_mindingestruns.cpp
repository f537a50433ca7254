/*
 * Runs whole ingest tasks against a fake HTTP service: folder uploads, vault sync, and the folder
 * picker with its preview. A test lays out files, sets the replies of the service, drives the
 * coroutine to its end with runTask and then checks both the result and what the service received.
 * Replies have to be in place before the task starts. The service is made anew before each test,
 * so routes and recorded requests never carry over. Tokens come from a scripted sequence, or
 * through an installed host where the picker signs in.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>

#include "mind/ingest/CloudSourceIngestor.h"
#include "mind/ingest/MindFolderSourcePicker.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ingest/MindVaultWatch.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using namespace murmela::test;

namespace {

// Creates missing parent folders and closes the file on return, so a run started next reads the
// full content. A failed check ends this helper alone; the calling test goes on.
void writeRunFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A source as the service would return it, for notebook n1. Without an action there is no meta at
// all, which stands for a plain new source; "replaced" and "skipped_duplicate" are the actions the
// tests use to steer how an upload is counted.
QJsonObject runSourceJson(const QString &id, const QString &title, const QString &action = {})
{
    QJsonObject source {{QStringLiteral("id"), id}, {QStringLiteral("notebook_id"), QStringLiteral("n1")},
        {QStringLiteral("type"), QStringLiteral("file")}, {QStringLiteral("title"), title},
        {QStringLiteral("status"), QStringLiteral("ready")}, {QStringLiteral("created_at"), QStringLiteral("t")},
        {QStringLiteral("updated_at"), QStringLiteral("t")}};
    if (!action.isEmpty())
        source.insert(QStringLiteral("meta"), QJsonObject {{QStringLiteral("ingest_action"), action}});
    return source;
}

// Tokens handed out in turn; the last repeats.
MindTokenSource tokenSequence(std::shared_ptr<QStringList> tokens, std::shared_ptr<int> asked)
{
    // List and counter are captured by value as shared pointers, so they live as long as the
    // callable, even after the test's own handle is gone.
    return [tokens, asked]() -> QCoro::Task<QString> {
        // The counter goes up on every call while the index stops at the last token: with three
        // tokens, four calls read 0, 1, 2 and 2. The list needs at least one token, as an empty
        // one would give index -1.
        const int index = std::min<int>((*asked)++, int(tokens->size()) - 1);
        QString token = tokens->at(index);
        co_return token;
    };
}

} // namespace

class TestMindIngestRuns : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeService> m_fake;
    QString m_base;

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. Assigning a new service
    // destroys the one before it, together with its routes. The address is read after start(),
    // once the service is running.
    void init()
    {
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_base = m_fake->baseUrl(QStringLiteral("/v1/")).toString();
    }

    // Four files meet four outcomes: one is created, one replaces an older source, one is already
    // held, and the empty one is never sent.
    void ingestCountsWhatTheServiceDid()
    {
        QTemporaryDir folder;
        writeRunFile(folder.filePath(QStringLiteral("a.md")), "a");
        writeRunFile(folder.filePath(QStringLiteral("sub/talk.M4A")), "b");
        writeRunFile(folder.filePath(QStringLiteral("c.md")), "c");
        writeRunFile(folder.filePath(QStringLiteral("empty.md")), "");
        // Three replies are queued for the same route and used up one per upload, so their order
        // has to match that of run.files.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, runSourceJson(QStringLiteral("s1"), QStringLiteral("a.md"))));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(
                200, runSourceJson(QStringLiteral("s2"), QStringLiteral("talk"), QStringLiteral("replaced"))));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200,
                runSourceJson(QStringLiteral("s0"), QStringLiteral("Old c"), QStringLiteral("skipped_duplicate"))));
        CloudSourceIngestor::Run run;
        run.folder = folder.path();
        run.files = {folder.filePath(QStringLiteral("a.md")), folder.filePath(QStringLiteral("sub/talk.M4A")),
            folder.filePath(QStringLiteral("c.md")), folder.filePath(QStringLiteral("empty.md"))};
        run.notebookID = QStringLiteral("n1");
        run.baseURL = m_base;
        run.tokens = tokenSequence(std::make_shared<QStringList>(QStringList {u"tok"_s}), std::make_shared<int>(0));
        run.dedup = MindDedupPolicy::replace;
        run.environment = noUploadWaits();
        QList<CloudIngestProgress> progress;
        // The callback keeps a reference to the list above, which works because runTask finishes
        // before the test leaves this scope.
        run.onProgress = [&progress](const CloudIngestProgress &report) { progress.append(report); };
        const CloudIngestResult result = runTask(CloudSourceIngestor::ingestFiles(std::move(run)));
        // The duplicate is listed with the name of the local file and with the id and title of the
        // source already held: c.md is known to the service as "Old c".
        QCOMPARE(result.summary(),
            (IngestBatchSummary {
                1, 1, 1, 1, {{QStringLiteral("c.md"), QStringLiteral("s0"), QStringLiteral("Old c")}}}));
        // The source of the duplicate is among the three as well; the empty file has none.
        QCOMPARE(result.sources.size(), 3);
        // The last report covers all 4 files. The 2 agrees with the created and the replaced one,
        // the 1 with the duplicate.
        QCOMPARE(progress.constLast(), (CloudIngestProgress {4, 2, 1, 4}));
        const QList<RecordedRequest> requests = m_fake->requests();
        // Four files but three requests: the empty one is dealt with locally.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).query.queryItemValue(QStringLiteral("dedup")), QStringLiteral("replace"));
        // The path sent is relative to the chosen folder and keeps its capitals. The file type, by
        // contrast, is found without regard to case, so .M4A goes out as audio.
        QVERIFY(requests.at(1).body.contains("name=\"origin_path\"\r\n\r\nsub/talk.M4A"));
        QVERIFY(requests.at(1).body.contains("name=\"type\"\r\n\r\naudio"));
        QVERIFY(requests.at(0).body.contains("name=\"origin_kind\"\r\n\r\nlocal_file"));

        // A run with nothing filled in raises an error instead of reporting an empty success, and
        // the exception passes out of the task through runTask.
        CloudSourceIngestor::Run none;
        QVERIFY_THROWS_EXCEPTION(CloudIngestError, runTask(CloudSourceIngestor::ingestFiles(std::move(none))));
    }

    // The plan was made on the folder as it was; what is read is what lies beneath it now.
    void aSubfolderSwappedForALinkLeaksNothing_data()
    {
        QTest::addColumn<QString>("swapped");
        QTest::newRow("subfolder becomes a link") << QStringLiteral("sub");
        QTest::newRow("file becomes a link") << QStringLiteral("sub/inner.md");
    }

    // The run is set up first and the link put in place afterwards, so the listed path still
    // exists but leads elsewhere. Both the file itself and a folder above it are tried, since a
    // check of the last path component alone would miss the second case.
    void aSubfolderSwappedForALinkLeaksNothing()
    {
        QFETCH(QString, swapped);
        QTemporaryDir folder;
        QTemporaryDir outside;
        writeRunFile(folder.filePath(QStringLiteral("sub/inner.md")), "inside");
        writeRunFile(outside.filePath(QStringLiteral("inner.md")), "outside secret");
        // A good reply is ready, so an upload that did go out would succeed and be recorded, not
        // fail for want of a route.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, runSourceJson(QStringLiteral("s1"), QStringLiteral("inner"))));
        CloudSourceIngestor::Run run;
        run.folder = folder.path();
        run.files = {folder.filePath(QStringLiteral("sub/inner.md"))};
        run.notebookID = QStringLiteral("n1");
        run.baseURL = m_base;
        run.tokens = tokenSequence(std::make_shared<QStringList>(QStringList {u"tok"_s}), std::make_shared<int>(0));
        run.environment = noUploadWaits();

        // The target fits what is swapped. For the subfolder it is the whole outside folder, which
        // also has an inner.md, so sub/inner.md still resolves to an ordinary file.
        const QString target = swapped == QLatin1String("sub") ? outside.path() : outside.filePath(u"inner.md"_s);
        // The old entry is moved aside because a link can't be made under a name that is taken.
        QVERIFY(QFile::rename(folder.filePath(swapped), folder.filePath(swapped + u".old"_s)));
        QVERIFY(QFile::link(target, folder.filePath(swapped)));
        const CloudIngestResult result = runTask(CloudSourceIngestor::ingestFiles(std::move(run)));
        QCOMPARE(result.failed, 1);
        // The failure count alone would not show whether the bytes went out before the run gave
        // up, so the recorded bodies are searched too.
        for (const RecordedRequest &request : m_fake->requests())
            QVERIFY(!request.body.contains("outside secret"));
    }

    // Three files, with a token that is good for the first alone. The refused upload has to be
    // sent again with a newer token, or fewer than three would be created.
    void aTokenThatExpiresMidRunIsReplaced()
    {
        QTemporaryDir folder;
        QStringList files;
        for (const char *name : {"1.md", "2.md", "3.md"}) {
            writeRunFile(folder.filePath(QLatin1String(name)), "x");
            files.append(folder.filePath(QLatin1String(name)));
        }
        // The first token is refused once the first file is in.
        auto accepted = std::make_shared<int>(0);
        m_fake->setHandler(
            "POST", QStringLiteral("/v1/mind/notebooks/n1/sources"), [accepted](const RecordedRequest &request) {
                // Which token is valid depends on the uploads accepted so far, not on the requests
                // made, so repeated tries with the old token stay refused.
                const QByteArray valid = *accepted == 0 ? "Bearer old" : "Bearer new";
                if (request.header("Authorization") != valid)
                    return FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("expired")}});
                ++*accepted;
                return FakeResponse::json(200, runSourceJson(QStringLiteral("s"), QStringLiteral("t")));
            });
        // The account hands out the old token once more before it notices the expiry.
        auto asked = std::make_shared<int>(0);
        CloudSourceIngestor::Run run;
        run.folder = folder.path();
        run.files = files;
        run.notebookID = QStringLiteral("n1");
        run.baseURL = m_base;
        // The second answer is still the old token. A run that gave up after asking twice would
        // never reach "new".
        run.tokens = tokenSequence(std::make_shared<QStringList>(QStringList {u"old"_s, u"old"_s, u"new"_s}), asked);
        run.environment = noUploadWaits();
        const CloudIngestResult result = runTask(CloudSourceIngestor::ingestFiles(std::move(run)));
        QCOMPARE(result.created, 3);
        QCOMPARE(result.failed, 0);
        QCOMPARE(*accepted, 3);
    }

    // A note over the limit (sparse here: it takes no disk) is named, never read.
    void aVaultNoteOverTheLimitIsListedNotRead()
    {
        QTemporaryDir vault;
        writeRunFile(vault.filePath(QStringLiteral("small.md")), "small");
        writeRunFile(vault.filePath(QStringLiteral("deep/big.md")), "");
        QFile big(vault.filePath(QStringLiteral("deep/big.md")));
        // One byte past the limit. Growing the file this way writes no content.
        QVERIFY(big.resize(MindObsidianVaultWatch::kMaxNoteBytes + 1));
        QStringList tooLarge;
        // Notes that are too large come back through the last argument and are missing from the
        // result, so the caller can name them to the user.
        const auto scanned = MindObsidianVaultWatch::scanMarkdownFiles(vault.path(), {}, &tooLarge);
        QCOMPARE(scanned.size(), 1);
        // Paths are relative to the vault, and subfolders are part of them, as deep/big.md shows.
        QCOMPARE(scanned.first().file.path, QStringLiteral("small.md"));
        QCOMPARE(scanned.first().file.body, QStringLiteral("small"));
        QCOMPARE(tooLarge, QStringList {QStringLiteral("deep/big.md")});
    }

    // Follows one vault through three syncs: the first fails halfway, the second sends just the
    // rest, and the third finds nothing to do. The vault holds one note more than a batch, plus
    // Caps.MD, so a full sync is one full batch and a second one of 2.
    void aVaultSendsInBatchesAndResendsWhatFailed()
    {
        QTemporaryDir vault;
        const int notes = MindObsidianVaultWatch::kBatchFiles + 1;
        for (int i = 0; i < notes; ++i)
            writeRunFile(vault.filePath(QStringLiteral("n%1.md").arg(i, 3, 10, QLatin1Char('0'))), "note");
        writeRunFile(vault.filePath(QStringLiteral("Caps.MD")), "caps");
        // From here on come files that must not be sent: settings in a hidden folder, a hidden
        // note, another extension, bytes that are not UTF-8 (0xff never occurs in it) and a link
        // to a note outside the vault.
        writeRunFile(vault.filePath(QStringLiteral(".obsidian/workspace.md")), "settings");
        writeRunFile(vault.filePath(QStringLiteral(".hidden.md")), "hidden");
        writeRunFile(vault.filePath(QStringLiteral("other.markdown")), "no");
        writeRunFile(vault.filePath(QStringLiteral("bad.md")), QByteArray("\xff\xfe\xfd", 3));
        QTemporaryDir outside;
        writeRunFile(outside.filePath(QStringLiteral("private.md")), "private");
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("private.md")), vault.filePath(QStringLiteral("link.md"))));

        auto sent = std::make_shared<QList<int>>();
        m_fake->setHandler(
            "POST", QStringLiteral("/v1/mind/notebooks/n1/obsidian/import"), [sent](const RecordedRequest &request) {
                const QJsonArray files = request.jsonBody().value(QStringLiteral("files")).toArray();
                // Noted before the reply is chosen, so the request that fails is counted as well.
                sent->append(int(files.size()));
                // The second request of the first sync fails.
                if (sent->size() == 2)
                    return FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("down")}});
                QJsonArray items;
                // The reply holds one source for each file sent.
                for (int i = 0; i < files.size(); ++i)
                    items.append(runSourceJson(QStringLiteral("s%1").arg(i), QStringLiteral("t")));
                return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), items}});
            });
        MindObsidianVaultWatch watch;
        // Vault and notebook are set here, and sync() is given just the address and the tokens, so
        // start() has to come first.
        watch.start(vault.path(), QStringLiteral("n1"), std::chrono::minutes(2), {});
        const auto tokens
            = tokenSequence(std::make_shared<QStringList>(QStringList {u"tok"_s}), std::make_shared<int>(0));

        const auto first = runTask(watch.sync(m_base, tokens));
        QCOMPARE(*sent, (QList<int> {MindObsidianVaultWatch::kBatchFiles, 2}));
        // A failure in the second batch does not undo the first: its files count as sent, and the
        // error is reported next to them as a translated text.
        QCOMPARE(first.filesSent, MindObsidianVaultWatch::kBatchFiles);
        QCOMPARE(first.error, std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        // Hashes are remembered for the accepted batch alone. Had the failed one been remembered
        // too, its notes would look unchanged and never be sent again.
        QCOMPARE(watch.knownHashes().size(), MindObsidianVaultWatch::kBatchFiles);
        QCOMPARE(watch.syncedCount(), MindObsidianVaultWatch::kBatchFiles);

        const auto second = runTask(watch.sync(m_base, tokens));
        QCOMPARE(second.filesSent, 2);
        QVERIFY(!second.error);
        // That is all numbered notes plus Caps.MD. The unreadable note is not remembered.
        QCOMPARE(QSet<QString>(watch.knownHashes().keyBegin(), watch.knownHashes().keyEnd()).size(), notes + 1);
        QVERIFY(watch.knownHashes().contains(QStringLiteral("Caps.MD")));

        const auto third = runTask(watch.sync(m_base, tokens));
        QCOMPARE(third.filesSent, 0);
        // Two requests from the first sync and one from the second. With nothing changed, the
        // third makes no request at all, not even an empty one.
        QCOMPARE(sent->size(), 3);
    }

    // Picks a second folder while the scan of the first is still held back, so that the older
    // result arrives last and has to be dropped.
    void onlyTheNewestPreviewLands()
    {
        TempHome home;
        QTemporaryDir first;
        QTemporaryDir second;
        writeRunFile(first.filePath(QStringLiteral("old.md")), "old");
        writeRunFile(second.filePath(QStringLiteral("new.md")), "new");
        // Shared, as the builder runs apart from this thread and keeps its own handle on the gate.
        auto gate = std::make_shared<QSemaphore>(0);
        const QString held = first.path();
        MindFolderSourcePicker picker(QStringLiteral("n1"));
        // Stands in for the normal builder and waits for the gate when asked for the first folder.
        // pickFolder() returns while the gate is still shut, so the build can't be running on this
        // thread.
        picker.setBuilder([gate, held](const QString &folder, const ScanProgress &progress) {
            if (folder == held)
                gate->acquire();
            return FolderImportPreviewBuilder::build(folder, FolderScan::kMaxUploadBytes, progress);
        });
        QSignalSpy settled(&picker, &MindFolderSourcePicker::previewSettled);
        picker.pickFolder(first.path());
        QVERIFY(picker.previewScanning());
        picker.pickFolder(second.path());
        QTRY_COMPARE(settled.size(), 1);
        // The flag of the signal tells whether the result was taken over: true for the second
        // folder, false for the late one below.
        QCOMPARE(settled.at(0).at(0).toBool(), true);
        QCOMPARE(picker.items().size(), 1);
        QCOMPARE(picker.items().constFirst().relativePath, QStringLiteral("new.md"));
        QVERIFY(!picker.previewScanning());

        // Lets the first build finish. It also has to happen before the test ends, as that build
        // would otherwise wait for ever.
        gate->release();
        QTRY_COMPARE(settled.size(), 2);
        QCOMPARE(settled.at(1).at(0).toBool(), false);
        QCOMPARE(picker.items().constFirst().relativePath, QStringLiteral("new.md"));
        QVERIFY(!picker.previewScanning());
        // The folder picked last is the one remembered for the local provider, whichever scan
        // finished last.
        QCOMPARE(MindFolderSourcePicker::resolvedFolder(CloudProvider::local), std::optional(second.path()));
    }

    // Takes the picker through the whole path with a host installed: preview, marking of known
    // files, upload, summary, and the reload that follows.
    void aSignedInPreviewMarksHeldFilesAndTheIngestSumsUp()
    {
        TempHome home;
        QTemporaryDir folder;
        writeRunFile(folder.filePath(QStringLiteral("held.md")), "held");
        writeRunFile(folder.filePath(QStringLiteral("sub/new.md")), "new");
        const QString held = MindFileFingerprint::file(folder.filePath(QStringLiteral("held.md")));
        // The title differs from the file name, so held.md can be recognised by its fingerprint
        // alone.
        QJsonObject source = runSourceJson(QStringLiteral("s1"), QStringLiteral("Another title"));
        source.insert(QStringLiteral("meta"), QJsonObject {{QStringLiteral("content_fingerprint"), held}});
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray {source}}}));
        // Replies to the uploads in the order of the rows: held.md first, then sub/new.md.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200,
                runSourceJson(
                    QStringLiteral("s1"), QStringLiteral("Another title"), QStringLiteral("skipped_duplicate"))));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/sources"),
            FakeResponse::json(200, runSourceJson(QStringLiteral("s2"), QStringLiteral("new.md"))));
        TestMindHost host;
        host.base = m_base;
        MindHost::install(&host);
        // The host lives on the stack and is installed as a bare pointer. The guard takes it out
        // again even when a failed check returns early, and being declared after the host, it runs
        // before the host is destroyed.
        const auto uninstall = qScopeGuard([] { MindHost::install(nullptr); });

        MindFolderSourcePicker picker(QStringLiteral("n1"));
        picker.setUploadEnvironment(noUploadWaits());
        QSignalSpy settled(&picker, &MindFolderSourcePicker::previewSettled);
        picker.pickFolder(folder.path());
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(picker.indexedCount(), 1);
        QCOMPARE(picker.items().constFirst().relativePath, QStringLiteral("held.md"));
        QVERIFY(picker.items().constFirst().alreadyIndexed);
        // A known file is marked but stays selected, so both are uploaded and the service decides
        // that held.md is a duplicate.
        QCOMPARE(picker.selectedUploadCount(), 2);

        QSignalSpy completed(&picker, &MindFolderSourcePicker::completed);
        runTask(picker.ingestSelectedFiles());
        QCOMPARE(completed.size(), 1);
        QVERIFY(!picker.busy());
        QVERIFY(!picker.errorMessage());
        // Both files are through: one new, one already held, two in all.
        QCOMPARE(picker.ingestProgress(), std::optional(CloudIngestProgress {2, 1, 1, 2}));
        QVERIFY(picker.ingestSummary());
        QCOMPARE(picker.ingestSummary()->summary(),
            (IngestBatchSummary {1, 1, 0, 0, {{u"held.md"_s, u"s1"_s, u"Another title"_s}}}));
        // The reload after the ingest leaves the summary to be read; another folder clears it.
        QTRY_COMPARE(settled.size(), 2);
        QVERIFY(picker.ingestSummary());
        // Both files went through: another press would send nothing again.
        QCOMPARE(picker.items().size(), 2);
        // The rows are still listed after the reload, but none is left selected.
        QCOMPARE(picker.selectedUploadCount(), 0);
        QTemporaryDir other;
        picker.pickFolder(other.path());
        // Checked right after the pick, without waiting for the new preview: the summary goes at
        // once.
        QVERIFY(!picker.ingestSummary());
    }

    // No host is installed here, so there is no account to take a token from. The two messages
    // also show the order of the checks: a missing folder is reported before a missing sign-in.
    void aSignedOutIngestAsksForSignIn()
    {
        TempHome home;
        QTemporaryDir folder;
        writeRunFile(folder.filePath(QStringLiteral("a.md")), "a");
        MindFolderSourcePicker picker(QStringLiteral("n1"));
        QSignalSpy settled(&picker, &MindFolderSourcePicker::previewSettled);
        runTask(picker.ingestSelectedFiles());
        QCOMPARE(picker.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.cloud.noFolder")));
        picker.pickFolder(folder.path());
        QTRY_COMPARE(settled.size(), 1);
        // The preview works without an account: the file is listed and selected, and the sign-in
        // is asked for when the upload starts.
        QCOMPARE(picker.selectedUploadCount(), 1);
        runTask(picker.ingestSelectedFiles());
        QCOMPARE(picker.errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.signInRequired")));
        // The refused ingest must not leave the picker marked as busy.
        QVERIFY(!picker.busy());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindIngestRuns)
#include "tst_mindingestruns.moc"
