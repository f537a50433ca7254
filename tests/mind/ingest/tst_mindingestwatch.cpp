/*
 * Drives folder watches, RSS pollers, web snapshots, the text comparison and input sorting, with a
 * local fake HTTP service in place of the real one. A networked test writes files under a
 * temporary home, sets the answers of the fake service, runs a coroutine to its end with runTask,
 * then checks the recorded requests along with the state of the object under test. The fixture
 * members are shared by the tests and rebuilt in init before each test function or data row, so
 * nothing may be kept from one test to the next. The comparison and input tests work on plain
 * strings and need no set answers.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>

#include "account/UrlError.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindSourceInput.h"
#include "mind/ingest/MindFolderWatch.h"
#include "mind/ingest/MindRSSMonitor.h"
#include "mind/ingest/MindSourceDiff.h"
#include "mind/ingest/MindWebSnapshot.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using namespace murmela::test;

namespace {

// QVERIFY and QCOMPARE return from this helper alone, so after a failed write the calling test is
// marked as failed but still runs on. The file closes when the helper returns, which puts the
// bytes on disk before a scan can start.
void writeWatchedFile(const QString &path, const QByteArray &bytes)
{
    // Creates the missing parents too, so a test can write "sub/deep/b.md" in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Builds a watch as the service would send it. The folder appears only inside target_uri, behind
// the "folder:local:" prefix that the upload and registration tests look for as well.
QJsonObject watchJson(const QString &id, const QString &folder, bool enabled = true)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"watch_kind"_s, u"folder"_s},
        {u"target_uri"_s, u"folder:local:"_s + folder}, {u"cadence"_s, u"daily"_s}, {u"enabled"_s, enabled},
        {u"last_status"_s, u"ok"_s}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

QJsonObject watchedSourceJson(const QString &id)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"type"_s, u"file"_s}, {u"title"_s, id},
        {u"status"_s, u"ready"_s}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

// Goes through the JSON decoder, so a test holds the same kind of record that a loaded list would
// give, and a field the decoder cannot read throws here.
MindClient::SourceWatch watchRecord(const QString &id, const QString &folder, bool enabled = true)
{
    return json::decodeOrThrow<MindClient::SourceWatch>(watchJson(id, folder, enabled));
}

// The answer to a manifest: the entries `pick` chooses from those sent.
FakeService::Handler manifestAnswer(std::function<QJsonArray(const QJsonArray &sent)> pick)
{
    // The handler keeps its own copy of pick. Whatever pick itself captured by reference must live
    // until the last request has been answered.
    return [pick](const RecordedRequest &request) {
        const QJsonArray sent = request.jsonBody().value(u"entries"_s).toArray();
        // The counts 4 and 5 are fixed and unlike each other, so a test can recognise them in the
        // closing message. The watch in the answer is w1 with folder /x whichever watch was asked
        // for.
        return FakeResponse::json(200,
            QJsonObject {{u"watch_run_id"_s, u"r1"_s}, {u"manifest_hash"_s, u"h"_s}, {u"manifest_changed"_s, true},
                {u"to_ingest"_s, pick(sent)}, {u"skipped_count"_s, 4}, {u"unchanged_count"_s, 5},
                {u"watch"_s, watchJson(u"w1"_s, u"/x"_s)}});
    };
}

QJsonObject entryJson(const QString &relative, const QString &fingerprint)
{
    return {{u"relative_path"_s, relative}, {u"content_fingerprint"_s, fingerprint}, {u"size_bytes"_s, 1}};
}

// "=text", "+text" or "-text" per line of the comparison.
QStringList marked(const MindSourceDiffResult &result)
{
    // One string per line lets QCOMPARE check kind, text and order in one go, and print the first
    // difference.
    QStringList lines;
    for (const MindSourceDiffLine &line : result.lines) {
        const char mark = line.kind == MindSourceDiffLine::Kind::same ? '='
            : line.kind == MindSourceDiffLine::Kind::added            ? '+'
                                                                      : '-';
        lines.append(QLatin1Char(mark) + line.text);
    }
    return lines;
}

qsizetype lcsLength(const QStringList &a, const QStringList &b)
{
    // One row and one column more than the texts have lines: row 0 and column 0 stand for an empty
    // prefix and stay 0, so the loops can look back by one without a bounds check.
    std::vector<std::vector<qsizetype>> t(size_t(a.size() + 1), std::vector<qsizetype>(size_t(b.size() + 1), 0));
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            t[size_t(i)][size_t(j)] = a[i - 1] == b[j - 1]
                ? t[size_t(i - 1)][size_t(j - 1)] + 1
                : std::max(t[size_t(i - 1)][size_t(j)], t[size_t(i)][size_t(j - 1)]);
    return t[size_t(a.size())][size_t(b.size())];
}

QString numberedLines(int count, int firstChanged = -1, int changes = 0)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(
            i >= firstChanged && i < firstChanged + changes ? u"changed %1"_s.arg(i) : u"line %1 of the text"_s.arg(i));
    return lines.join(u'\n');
}

} // namespace

// QtTest calls the private slots by name: a slot X_data fills the table for X, and X then runs
// once per row, with init and cleanup around each row.
class TestMindIngestWatch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<UserDefaults> m_defaults;
    // Held by value, so its address stays the same for the whole run. init fills in the address of
    // the new service before installing it.
    TestMindHost m_host;
    QString m_folder;

    // The controller gets a bare pointer to the same defaults that watchFolder writes to; with
    // another store it would not find the folders. It must be destroyed before cleanup resets
    // m_defaults, which holds as long as it stays local to the test.
    std::unique_ptr<MindFolderWatchController> controller()
    {
        auto made = std::make_unique<MindFolderWatchController>();
        made->setDefaults(m_defaults.get());
        return made;
    }

    // Remembers the local folder for a watch. syncWatch depends on this entry: the folder in the
    // watch's target_uri is not enough, as the w9 case below shows.
    void watchFolder(const QString &watchID) { FolderWatchBookmarkStore::store(watchID, m_folder, m_defaults.get()); }

    // Reads the title out of each multipart upload, in the order the requests came in, so
    // comparisons also check the upload order. Each upload must carry a title part.
    QStringList uploadedNames() const
    {
        QStringList names;
        for (const RecordedRequest &request : m_fake->requests("POST", u"/v1/mind/notebooks/n1/sources"_s)) {
            const QByteArray body = request.body;
            const QByteArray marker = "name=\"title\"\r\n\r\n";
            // The value starts right after the blank line that ends the part's header and runs to
            // the next line break. With the 16-byte marker found at 100, the value starts at 116;
            // for "a.txt" the break is at 121, so 5 bytes are taken.
            const qsizetype at = body.indexOf(marker) + marker.size();
            names.append(QString::fromUtf8(body.mid(at, body.indexOf("\r\n", at) - at)));
        }
        return names;
    }

private Q_SLOTS:
    // The order matters: the home comes before the objects that work under it, and the service is
    // started before its address is copied into m_host. A check that fails here makes QtTest skip
    // the test function.
    void init()
    {
        // The expected messages are looked up in the same store, so the language must be settled
        // before a test compares texts.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_home = std::make_unique<TempHome>();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_defaults = std::make_unique<UserDefaults>();
        m_host.base = m_fake->baseUrl(u"/v1/"_s).toString();
        m_host.token = u"tok"_s;
        MindHost::install(&m_host);
        m_folder = m_home->filePath(u"watched"_s);
        QVERIFY(QDir().mkpath(m_folder));
    }

    // Also runs after a failed test. The host is taken out first, because it names a service that
    // is about to go; the rest is released in the reverse order of its creation.
    void cleanup()
    {
        MindHost::install(nullptr);
        m_defaults.reset();
        m_fake.reset();
        m_home.reset();
    }

    // Links (to a file inside, to a folder outside) and empty files get no entry.
    void manifestOfAFolder()
    {
        writeWatchedFile(m_folder + u"/a.txt"_s, "alpha");
        writeWatchedFile(m_folder + u"/sub/deep/b.md"_s, "beta");
        writeWatchedFile(m_folder + u"/empty.txt"_s, "");
        // Not empty and not a link, so it can be missing from the manifest only because of its
        // type.
        writeWatchedFile(m_folder + u"/tool.exe"_s, "unsupported");
        const QString outside = m_home->filePath(u"outside"_s);
        writeWatchedFile(outside + u"/c.txt"_s, "secret");
        // This link leads to a file that is already listed under its own name; following it would
        // enter the same content twice.
        QVERIFY(QFile::link(m_folder + u"/a.txt"_s, m_folder + u"/again.txt"_s));
        QVERIFY(QFile::link(outside, m_folder + u"/linked"_s));
        QVERIFY(QFile::link(outside + u"/c.txt"_s, m_folder + u"/c.txt"_s));

        const QList<MindClient::FolderManifestEntry> entries = runTask(FolderWatchManifestBuilder::build(m_folder));
        QStringList paths;
        for (const auto &entry : entries)
            paths.append(entry.relative_path);
        // The order is checked too. Paths are relative to the folder, with forward slashes and
        // without a leading one.
        QCOMPARE(paths, (QStringList {u"a.txt"_s, u"sub/deep/b.md"_s}));
        QCOMPARE(entries.first().size_bytes, std::optional<qint64>(5));
        // The fingerprint is the prefix plus the lowercase hex SHA-256 of the content, so it
        // depends on the bytes and not on name or time.
        QCOMPARE(entries.first().content_fingerprint,
            u"file:sha256:"_s
                + QString::fromLatin1(QCryptographicHash::hash("alpha", QCryptographicHash::Sha256).toHex()));
        // A missing time becomes an empty string, which does not parse, so the check fails cleanly
        // instead of throwing. The Z below pins the time to UTC.
        QVERIFY(QDateTime::fromString(entries.first().modified_at.value_or(QString()), Qt::ISODate).isValid());
        QVERIFY(entries.first().modified_at->endsWith(u'Z'));

        // A folder that is gone fails the build with the scan's error.
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(FolderWatchManifestBuilder::build(m_folder + u"/nothing"_s)));
    }

    // The service names paths; none of these may reach a file outside the folder.
    void toIngestStaysInsideTheFolder_data()
    {
        // Each row is a different way to name the same outside file, which really exists, so a
        // refusal cannot be put down to a missing file.
        QTest::addColumn<QString>("path");
        QTest::newRow("parent steps") << u"../outside/c.txt"_s;
        QTest::newRow("inner parent steps") << u"sub/../../outside/c.txt"_s;
        // This path has no parent steps at all; only resolving the link shows that it leaves the
        // folder.
        QTest::newRow("linked parent") << u"linked/c.txt"_s;
        // QtTest fills the table before init has made the home, so the real path has to be put in
        // for %1 later, in the test itself.
        QTest::newRow("absolute path") << u"%1/outside/c.txt"_s;
    }

    void toIngestStaysInsideTheFolder()
    {
        QFETCH(QString, path);
        if (path.contains(u"%1"_s))
            path = path.arg(m_home->path());
        writeWatchedFile(m_folder + u"/a.txt"_s, "alpha");
        // Makes the folder "sub" real, so that the path "sub/../../outside/c.txt" can be resolved
        // step by step.
        writeWatchedFile(m_folder + u"/sub/x.txt"_s, "x");
        writeWatchedFile(m_home->filePath(u"outside/c.txt"_s), "secret");
        QVERIFY(QFile::link(m_home->filePath(u"outside"_s), m_folder + u"/linked"_s));
        // The true fingerprint of the outside file: a refusal then comes from the path and not
        // from a mismatch in content.
        const QString secretPrint = u"file:sha256:"_s
            + QString::fromLatin1(QCryptographicHash::hash("secret", QCryptographicHash::Sha256).toHex());

        // Through a run: the answer asks for the outside file and for a.txt.
        watchFolder(u"w1"_s);
        m_fake->setHandler(
            "POST", u"/v1/mind/watches/w1/folder-manifest"_s, manifestAnswer([&](const QJsonArray &sent) {
                // The outside file is asked for first, so the upload of a.txt also shows that a
                // refused entry does not end the run.
                QJsonArray wanted {entryJson(path, secretPrint)};
                for (const QJsonValue &entry : sent) {
                    if (entry.toObject().value(u"relative_path"_s) == u"a.txt"_s)
                        wanted.append(entry);
                }
                return wanted;
            }));
        // After a finished run the controller loads the list of watches again, so this request
        // needs an answer.
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/watches"_s,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        m_fake->addRoute(
            "POST", u"/v1/mind/notebooks/n1/sources"_s, FakeResponse::json(200, watchedSourceJson(u"s1"_s)));
        auto watches = controller();
        runTask(watches->syncWatch(watchRecord(u"w1"_s, m_folder), u"n1"_s));
        QCOMPARE(uploadedNames(), QStringList {u"a.txt"_s});
        QVERIFY(!m_fake->requests("POST", u"/v1/mind/notebooks/n1/sources"_s).first().body.contains("secret"));

        // And when the entry is one the manifest claims to have sent.
        MindClient::FolderWatchRunResult answer;
        // Here the entry is in both the manifest and the answer, with the right size of 6 bytes
        // for "secret". Looking the path up in the manifest would therefore let it through, and
        // the check against the folder has to stop it.
        const MindClient::FolderManifestEntry bad {path, secretPrint, 6, std::nullopt};
        answer.to_ingest = {bad};
        const auto plan = MindClient::FolderManifest::entriesToUpload(m_folder, {bad}, answer);
        QVERIFY(plan.uploads.isEmpty());
    }

    // The second of three uploads fails: the first stays, the third is not tried.
    void runStopsAtTheFirstFailedUpload()
    {
        // Each file holds its own name, which gives the three different fingerprints.
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeWatchedFile(m_folder + u'/' + QLatin1String(name), name);
        watchFolder(u"w1"_s);
        m_fake->setHandler("POST", u"/v1/mind/watches/w1/folder-manifest"_s,
            manifestAnswer([](const QJsonArray &sent) { return sent; }));
        // The three answers for this address are used in the order they are added: success,
        // failure, success. Since a third upload would succeed, its absence shows that the run
        // stopped by itself.
        m_fake->addRoute(
            "POST", u"/v1/mind/notebooks/n1/sources"_s, FakeResponse::json(200, watchedSourceJson(u"s1"_s)));
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/sources"_s,
            FakeResponse::json(500, QJsonObject {{u"error"_s, u"upload down"_s}}));
        m_fake->addRoute(
            "POST", u"/v1/mind/notebooks/n1/sources"_s, FakeResponse::json(200, watchedSourceJson(u"s3"_s)));
        auto watches = controller();
        QSignalSpy changes(watches.get(), &MindFolderWatchController::changed);
        runTask(watches->syncWatch(watchRecord(u"w1"_s, m_folder), u"n1"_s));
        QCOMPARE(uploadedNames(), (QStringList {u"a.txt"_s, u"b.txt"_s}));
        // The failure does not come out of syncWatch as an exception; it ends up as the message.
        // The syncing mark must be cleared on this path too, or the watch would look busy for
        // good.
        QCOMPARE(watches->lastSyncMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QCOMPARE(watches->syncingWatchID(), std::nullopt);
        // A failed run ends before the list of watches is loaded again.
        QCOMPARE(m_fake->count("GET", u"/v1/mind/notebooks/n1/watches"_s), 0);
        const RecordedRequest first = m_fake->requests("POST", u"/v1/mind/notebooks/n1/sources"_s).first();
        // The query asks the service to skip duplicates, and the body ties the source to its watch
        // by the kind "folder_watch" and the folder's URI.
        QCOMPARE(first.query.queryItemValue(u"dedup"_s), u"skip"_s);
        QVERIFY(first.body.contains("folder_watch"));
        QVERIFY(first.body.contains((u"folder:local:"_s + m_folder).toUtf8()));
    }

    // A file deleted after the manifest is passed over; the count and the service's counts show.
    void runUploadsWhatIsStillThere()
    {
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeWatchedFile(m_folder + u'/' + QLatin1String(name), name);
        watchFolder(u"w1"_s);
        m_fake->setHandler(
            "POST", u"/v1/mind/watches/w1/folder-manifest"_s, manifestAnswer([this](const QJsonArray &sent) {
                // The manifest has been built and sent by the time the handler runs, so b.txt is
                // listed but gone when its turn to upload comes.
                QFile::remove(m_folder + u"/b.txt"_s);
                return sent;
            }));
        m_fake->addRoute(
            "POST", u"/v1/mind/notebooks/n1/sources"_s, FakeResponse::json(200, watchedSourceJson(u"s1"_s)));
        // The list also holds an rss watch. folderWatches must leave it out, which is why the size
        // checked below is 1 and not 2.
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/watches"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {watchJson(u"w1"_s, m_folder),
                        QJsonObject {{u"id"_s, u"r"_s}, {u"notebook_id"_s, u"n1"_s}, {u"watch_kind"_s, u"rss"_s},
                            {u"target_uri"_s, u"x"_s}, {u"cadence"_s, u"daily"_s}, {u"enabled"_s, true},
                            {u"last_status"_s, u""_s}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}}}}}));
        auto watches = controller();
        runTask(watches->syncWatch(watchRecord(u"w1"_s, m_folder), u"n1"_s));
        QCOMPARE(uploadedNames(), (QStringList {u"a.txt"_s, u"c.txt"_s}));
        // The placeholders take 2 files uploaded, then 4 skipped and 5 unchanged from the
        // service's answer.
        QCOMPARE(watches->lastSyncMessage(),
            std::optional(AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"mind.watchFolder.syncDone"), {u"2"_s, u"4"_s, u"5"_s})));
        QCOMPARE(watches->folderWatches().size(), 1);

        // No folder stored for the watch: nothing is sent.
        m_fake->clearRequests();
        // The record names an existing folder, but nothing was stored for w9, and the stored entry
        // is what counts.
        runTask(watches->syncWatch(watchRecord(u"w9"_s, m_folder), u"n1"_s));
        QCOMPARE(watches->lastSyncMessage(),
            std::optional(AppLanguageStore::shared().t(u"mind.watchFolder.bookmarkMissing")));
        QVERIFY(m_fake->requests().isEmpty());
    }

    // Intervals below 120 seconds are raised to 120. The rows lie below the floor, on it and above
    // it.
    void timerFloor_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("period");
        QTest::newRow("60 s") << 60 << 120;
        QTest::newRow("120 s") << 120 << 120;
        QTest::newRow("300 s") << 300 << 300;
    }

    void timerFloor()
    {
        QFETCH(int, interval);
        QFETCH(int, period);
        auto watches = controller();
        // Starts a timer with a long period first, so the second start has something to replace.
        watches->startBackgroundSync(u"n1"_s, 1000);
        // A QPointer turns null once the timer is deleted, so the checks below hold whether the
        // old timer goes at once or is only stopped and deleted later.
        QPointer<QTimer> first = watches->syncTimer();
        watches->startBackgroundSync(u"n1"_s, interval);
        QVERIFY(watches->syncTimer() && watches->syncTimer() != first);
        QVERIFY(!first || !first->isActive());
        // Seconds against milliseconds: an interval of 60 must give 120 * 1000 = 120000.
        QCOMPARE(watches->syncTimer()->interval(), period * 1000);
        // An old timer still waiting for deletion is a child as well and is taken off the count;
        // exactly one other may remain, or two timers would sync side by side.
        QCOMPARE(watches->findChildren<QTimer *>().size() - (first ? 1 : 0), 1);
        watches->stopBackgroundSync();
        QVERIFY(!watches->syncTimer());
    }

    // A tick syncs the enabled watches only; a hand sync takes any.
    void tickSyncsEnabledWatches()
    {
        writeWatchedFile(m_folder + u"/a.txt"_s, "alpha");
        watchFolder(u"w1"_s);
        watchFolder(u"w2"_s);
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/watches"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {watchJson(u"w1"_s, m_folder, false), watchJson(u"w2"_s, m_folder, true)}}}));
        // Both watches get a working answer, so a wrong request for w1 would show up in the count
        // and not as an error. The empty list of wanted files means no upload follows.
        for (const QString &id : {u"w1"_s, u"w2"_s})
            m_fake->setHandler("POST", u"/v1/mind/watches/"_s + id + u"/folder-manifest"_s,
                manifestAnswer([](const QJsonArray &) { return QJsonArray {}; }));
        auto watches = controller();
        // Fills the list that syncEnabled goes through; without it there would be no watch to
        // sync.
        runTask(watches->load(u"n1"_s));
        runTask(watches->syncEnabled());
        QCOMPARE(m_fake->count("POST", u"/v1/mind/watches/w1/folder-manifest"_s), 0);
        QCOMPARE(m_fake->count("POST", u"/v1/mind/watches/w2/folder-manifest"_s), 1);
        // The first watch in the loaded list is w1, the disabled one.
        runTask(watches->syncWatch(watches->folderWatches().first(), u"n1"_s));
        QCOMPARE(m_fake->count("POST", u"/v1/mind/watches/w1/folder-manifest"_s), 1);
    }

    // Cancelled: nothing; chosen: the watch is made, its folder kept and its first run done.
    void registerAFolder()
    {
        writeWatchedFile(m_folder + u"/a.txt"_s, "alpha");
        auto watches = controller();
        std::optional<QString> answer;
        // The chooser reads answer by reference at each call, so one controller can be cancelled
        // first and given a folder afterwards.
        watches->setFolderChooser([&answer]() -> QCoro::Task<std::optional<QString>> { co_return answer; });
        QVERIFY(!runTask(watches->registerFolder(u"n1"_s)));
        QVERIFY(m_fake->requests().isEmpty());
        QCOMPARE(watches->lastSyncMessage(), std::nullopt);

        // The added "/./" checks that the path is tidied before it is used: both the URI sent and
        // the folder stored must equal plain m_folder.
        answer = m_folder + u"/./"_s;
        m_fake->addRoute(
            "POST", u"/v1/mind/notebooks/n1/watches"_s, FakeResponse::json(200, watchJson(u"w7"_s, m_folder)));
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/watches"_s,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {watchJson(u"w7"_s, m_folder)}}}));
        m_fake->setHandler("POST", u"/v1/mind/watches/w7/folder-manifest"_s,
            manifestAnswer([](const QJsonArray &) { return QJsonArray {}; }));
        // The service gives out the id w7, so the folder can be stored only after the watch is
        // created, and the first run needs that stored folder.
        QVERIFY(runTask(watches->registerFolder(u"n1"_s)));
        const QJsonObject body = m_fake->requests("POST", u"/v1/mind/notebooks/n1/watches"_s).first().jsonBody();
        QCOMPARE(body.value(u"target_uri"_s).toString(), u"folder:local:"_s + m_folder);
        QCOMPARE(body.value(u"cadence"_s).toString(), u"daily"_s);
        QCOMPARE(m_defaults->stringValue(u"mind.folderWatch.bookmark.w7"_s), m_folder);
        QCOMPARE(m_fake->count("POST", u"/v1/mind/watches/w7/folder-manifest"_s), 1);
        // Registering also leaves the background timer running, at 300 seconds.
        QCOMPARE(watches->syncTimer()->interval(), 300 * 1000);
    }

    // One poller per feed; each poll asks for its token afresh.
    void rssPollersAskForTheTokenAtEachPoll()
    {
        MindRSSMonitor monitor;
        int asked = 0;
        // Numbers the tokens, so the requests show which call of the source each one came from.
        monitor.setSessionSource([this, &asked]() -> QCoro::Task<std::optional<MindHostSession>> {
            ++asked;
            co_return MindHostSession {m_host.base, u"token%1"_s.arg(asked)};
        });
        m_fake->addRoute(
            "POST", u"/v1/mind/rss/f1/poll"_s, FakeResponse::json(401, QJsonObject {{u"error"_s, u"expired"_s}}));
        m_fake->addRoute("POST", u"/v1/mind/rss/f1/poll"_s, FakeResponse::json(200, QJsonObject {{u"ingested"_s, 2}}));
        QSignalSpy ended(&monitor, &MindRSSMonitor::pollEnded);
        // A period of zero falls back to 300 seconds. The first poll comes at once, without
        // waiting for the period to pass.
        monitor.subscribe(u"f1"_s, std::chrono::seconds(0));
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(monitor.periodOf(u"f1"_s), std::chrono::milliseconds(300'000));
        // Subscribing again to a known feed polls at once and takes the new period, but replaces
        // the poller instead of adding a second one.
        monitor.subscribe(u"f1"_s, std::chrono::seconds(3600));
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(monitor.pollerCount(), 1);
        QCOMPARE(monitor.periodOf(u"f1"_s), std::chrono::milliseconds(3'600'000));
        // The next tick, after a refused poll: a new token, not the dead one.
        runTask(monitor.pollNow(u"f1"_s));
        QStringList tokens;
        for (const RecordedRequest &request : m_fake->requests("POST", u"/v1/mind/rss/f1/poll"_s))
            tokens.append(QString::fromUtf8(request.header("Authorization")));
        // Three polls, three tokens in order. A kept token would show up here as a repeated
        // number.
        QCOMPARE(tokens, (QStringList {u"Bearer token1"_s, u"Bearer token2"_s, u"Bearer token3"_s}));

        // An unknown feed is passed over. After the second call f1 has no poller, so pollNow sends
        // nothing and the count stays at 3.
        monitor.unsubscribe(u"never"_s);
        monitor.unsubscribe(u"f1"_s);
        runTask(monitor.pollNow(u"f1"_s));
        QCOMPARE(m_fake->count("POST", u"/v1/mind/rss/f1/poll"_s), 3);
    }

    // Signing out stops every poller, also one whose token was being fetched at that moment.
    void rssPollersStopAtSignOut()
    {
        MindRSSMonitor monitor;
        bool signOutDuringFetch = false;
        monitor.setSessionSource([&]() -> QCoro::Task<std::optional<MindHostSession>> {
            // Stops the pollers from inside the token fetch, when the poll has begun but has not
            // sent its request. The poll must notice this once the token arrives.
            if (signOutDuringFetch)
                monitor.stopAll();
            co_return MindHostSession {m_host.base, u"tok"_s};
        });
        m_fake->addRoute("POST", u"/v1/mind/rss/*"_s, FakeResponse::json(200, QJsonObject {{u"ingested"_s, 0}}));
        QSignalSpy ended(&monitor, &MindRSSMonitor::pollEnded);
        signOutDuringFetch = true;
        monitor.subscribe(u"f1"_s, std::chrono::seconds(3600));
        monitor.subscribe(u"f2"_s, std::chrono::seconds(3600));
        // A stopped poll still reports its end, so a listener is not left waiting, yet it sends no
        // request.
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(monitor.pollerCount(), 0);
        QVERIFY(m_fake->requests().isEmpty());

        signOutDuringFetch = false;
        monitor.subscribe(u"f1"_s, std::chrono::seconds(3600));
        QTRY_COMPARE(ended.size(), 3);
        monitor.stopAll();
        QCOMPARE(monitor.pollerCount(), 0);
        runTask(monitor.pollNow(u"f1"_s));
        // The single request comes from the new subscription to f1; neither the stopped polls nor
        // pollNow after stopAll added one.
        QCOMPARE(m_fake->requests().size(), 1);
    }

    void snapshotCachedWithoutRequest()
    {
        // The copy's address points to the fake service, so the download is answered locally too.
        const QString copy = m_fake->baseUrl(u"/web/2024/page"_s).toString();
        m_fake->addRoute("GET", u"/wayback/available"_s,
            FakeResponse::json(200,
                QJsonObject {{u"archived_snapshots"_s,
                    QJsonObject {{u"closest"_s,
                        QJsonObject {
                            {u"available"_s, true}, {u"url"_s, copy}, {u"timestamp"_s, u"20240101000000"_s}}}}}}));
        m_fake->addRoute("GET", u"/web/2024/page"_s, FakeResponse::raw(200, "<html>kept</html>", "text/html"));
        MindWebSnapshot::Options options {m_fake->baseUrl().toString(), m_home->filePath(u"snapshots"_s)};
        const QUrl page(u"https://example.test/a?b=1&c=2"_s);
        const MindWebSnapshotResult first = runTask(MindWebSnapshot::fetch(page, options));
        QCOMPARE(
            m_fake->requests("GET", u"/wayback/available"_s).first().query.queryItemValue(u"url"_s, QUrl::FullyDecoded),
            page.toString());
        QCOMPARE(first.snapshotURL, std::optional(copy));
        QCOMPARE(first.archivedAt, std::optional(u"20240101000000"_s));
        QVERIFY(first.cachedFile);
        QFile stored(*first.cachedFile);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("<html>kept</html>"));
        // The name is worked out from the page address alone, so a later fetch can find the file
        // without asking the service.
        QCOMPARE(QFileInfo(*first.cachedFile).fileName(), MindWebSnapshot::pageFileName(page.toString()));

        m_fake->clearRequests();
        const MindWebSnapshotResult again = runTask(MindWebSnapshot::fetch(page, options));
        // The address and time of the copy must come back as well, so they are stored beside the
        // page; the page file alone could not supply them.
        QVERIFY(m_fake->requests().isEmpty());
        QCOMPARE(again.cachedFile, first.cachedFile);
        QCOMPARE(again.snapshotURL, first.snapshotURL);
        QCOMPARE(again.archivedAt, first.archivedAt);

        // The page file gone: asked and downloaded again.
        QVERIFY(QFile::remove(*first.cachedFile));
        QVERIFY(runTask(MindWebSnapshot::fetch(page, options)).cachedFile);
        // Requests were cleared after the first download, so the count of 1 is the new one.
        QCOMPARE(m_fake->count("GET", u"/web/2024/page"_s), 1);
    }

    // An error page, or a copy address that is not a web address, is never stored.
    void snapshotStoresOnlyWebPagesThatAnswered_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<int>("status");
        QTest::newRow("404") << u"/web/page"_s << 404;
        QTest::newRow("500") << u"/web/page"_s << 500;
        // Qt's network classes can open file, data and qrc addresses without any web server. Such
        // a download could succeed, so the scheme itself has to be checked.
        QTest::newRow("file") << u"file:///etc/hostname"_s << 200;
        QTest::newRow("data") << u"data:text/html,hello"_s << 200;
        QTest::newRow("qrc") << u"qrc:/l10n/en.json"_s << 200;
    }

    void snapshotStoresOnlyWebPagesThatAnswered()
    {
        QFETCH(QString, copy);
        QFETCH(int, status);
        // Row values starting with a slash are completed here, because the service does not run
        // yet when the table is filled.
        if (copy.startsWith(u'/'))
            copy = m_fake->baseUrl(copy).toString();
        m_fake->addRoute("GET", u"/wayback/available"_s,
            FakeResponse::json(200,
                QJsonObject {{u"archived_snapshots"_s,
                    QJsonObject {{u"closest"_s,
                        QJsonObject {{u"available"_s, true}, {u"url"_s, copy}, {u"timestamp"_s, u"t1"_s}}}}}}));
        m_fake->addRoute("GET", u"/web/page"_s, FakeResponse::raw(status, "<html>error page</html>", "text/html"));
        const QString folder = m_home->filePath(u"snapshots"_s);
        MindWebSnapshot::Options options {m_fake->baseUrl().toString(), folder};
        const QUrl page(u"https://example.test/"_s);
        const MindWebSnapshotResult result = runTask(MindWebSnapshot::fetch(page, options));
        QCOMPARE(result.cachedFile, std::nullopt);
        // The address is still reported as the service gave it; only the download is refused.
        QCOMPARE(result.snapshotURL, std::optional(copy));
        // No file of any kind may be left behind, since a leftover record could be taken for a
        // stored copy.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        runTask(MindWebSnapshot::fetch(page, options));
        // A failure is not remembered: the second fetch asks again, which makes two look-ups.
        QCOMPARE(m_fake->count("GET", u"/wayback/available"_s), 2);
    }

    void snapshotAvailabilityFailureThrows()
    {
        // A page whose look-up fails, and one with no copy to download.
        m_fake->setHandler("GET", u"/wayback/available"_s, [](const RecordedRequest &request) {
            // One handler serves both cases and tells them apart by the page address in the query,
            // decoded before the search.
            if (request.query.queryItemValue(u"url"_s, QUrl::FullyDecoded).contains(u"fail"_s))
                return FakeResponse::json(503, QJsonObject {});
            return FakeResponse::json(200,
                QJsonObject {{u"archived_snapshots"_s,
                    QJsonObject {{u"closest"_s, QJsonObject {{u"available"_s, false}, {u"timestamp"_s, u"t2"_s}}}}}});
        });
        MindWebSnapshot::Options options {m_fake->baseUrl().toString(), m_home->filePath(u"snapshots"_s)};
        try {
            runTask(MindWebSnapshot::fetch(QUrl(u"https://example.test/fail"_s), options));
            // QFAIL records the failure and returns instead of throwing, so the catch below does
            // not swallow it.
            QFAIL("a failed look-up must throw");
        } catch (const std::exception &error) {
            QCOMPARE(UrlError::codeOf(error), std::optional(UrlError::Code::badServerResponse));
        }
        const MindWebSnapshotResult result = runTask(MindWebSnapshot::fetch(QUrl(u"https://example.test/"_s), options));
        // The time is passed on even when no copy is available, while the address and the file
        // stay unset.
        QCOMPARE(result.archivedAt, std::optional(u"t2"_s));
        QCOMPARE(result.snapshotURL, std::nullopt);
        QCOMPARE(result.cachedFile, std::nullopt);
    }

    void diffCases_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("identical") << u"a\nb"_s << u"a\nb"_s << QStringList {u"=a"_s, u"=b"_s};
        // Keeping a and b saves two lines and keeping c only one, so c is shown as added at the
        // top and removed at the end.
        QTest::newRow("moved last line") << u"a\nb\nc"_s << u"c\na\nb"_s
                                         << QStringList {u"+c"_s, u"=a"_s, u"=b"_s, u"-c"_s};
        // An empty text counts as one empty line, not as none, so that line shows as removed.
        QTest::newRow("empty old") << QString() << u"x\ny"_s << QStringList {u"-"_s, u"+x"_s, u"+y"_s};
        QTest::newRow("both empty") << QString() << QString() << QStringList {u"="_s};
        QTest::newRow("line break added at the end") << u"a"_s << u"a\n"_s << QStringList {u"=a"_s, u"+"_s};
        // CR and LF each count as a break: "a\r\nb" splits into "a", an empty line and "b".
        // Against LF text the empty lines show as removed.
        QTest::newRow("CRLF against LF") << u"a\r\nb\r\nc"_s << u"a\nb\nc"_s
                                         << QStringList {u"=a"_s, u"-"_s, u"=b"_s, u"-"_s, u"=c"_s};
        // The line separator, the next-line character and the vertical tab end a line just as LF
        // does.
        QTest::newRow("other breaks") << u"a\u2028b\u0085c\vd"_s << u"a\nb\nc\nd"_s
                                      << QStringList {u"=a"_s, u"=b"_s, u"=c"_s, u"=d"_s};
        // An accented letter and its two-part spelling count as equal. The shared line is shown
        // with the one-character spelling that the old text has.
        QTest::newRow("composed and decomposed")
            << u"caf\u00e9\nx"_s << u"cafe\u0301\ny"_s << QStringList {u"=caf\u00e9"_s, u"-x"_s, u"+y"_s};
        // Within a changed block the removed lines come first and the added ones after them, not
        // in pairs.
        QTest::newRow("changed middle") << u"a\nb\nc\nd"_s << u"a\nB\nC\nd"_s
                                        << QStringList {u"=a"_s, u"-b"_s, u"-c"_s, u"+B"_s, u"+C"_s, u"=d"_s};
        QTest::newRow("case and spaces differ")
            << u"a \nB"_s << u"a\nb"_s << QStringList {u"-a "_s, u"-B"_s, u"+a"_s, u"+b"_s};
    }

    void diffCases()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QStringList, expected);
        QCOMPARE(marked(MindSourceDiffEngine::lines(oldText, newText)), expected);
    }

    // On random edits the comparison gives back both texts and keeps a longest common part.
    void diffIsAShortestScript_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("alphabet");
        // Odd seeds draw from 3 different lines, which gives many repeats and ties; even seeds
        // draw from 12, which gives fewer matches.
        for (int seed = 1; seed <= 6; ++seed)
            QTest::addRow("seed %d", seed) << seed << (seed % 2 ? 3 : 12);
    }

    void diffIsAShortestScript()
    {
        QFETCH(int, seed);
        QFETCH(int, alphabet);
        // A fixed seed repeats the same texts in each run, so a failing row can be run again.
        QRandomGenerator random {quint32(seed)};
        for (int round = 0; round < 40; ++round) {
            QStringList a, b;
            // Lengths run from 0 to 29, which covers empty texts and keeps the table in lcsLength
            // small.
            const int n = int(random.bounded(30)), m = int(random.bounded(30));
            for (int i = 0; i < n; ++i)
                a.append(QString::number(random.bounded(alphabet)));
            for (int i = 0; i < m; ++i)
                b.append(QString::number(random.bounded(alphabet)));
            const MindSourceDiffResult result = MindSourceDiffEngine::lines(a.join(u'\n'), b.join(u'\n'));
            QStringList olds, news;
            qsizetype same = 0;
            for (const MindSourceDiffLine &line : result.lines) {
                // Leaving out the added lines must give back the old text, and leaving out the
                // removed ones the new text, both in order.
                if (line.kind != MindSourceDiffLine::Kind::added)
                    olds.append(line.text);
                if (line.kind != MindSourceDiffLine::Kind::removed)
                    news.append(line.text);
                same += line.kind == MindSourceDiffLine::Kind::same;
            }
            // Split by the engine and not taken from a directly: an empty list joins to an empty
            // text, which counts as one empty line.
            const QStringList aLines = MindSourceDiffEngine::splitLines(a.join(u'\n'));
            const QStringList bLines = MindSourceDiffEngine::splitLines(b.join(u'\n'));
            QCOMPARE(olds, aLines);
            QCOMPARE(news, bLines);
            // The number of edits is the lines of both texts minus twice the shared ones, so the
            // most shared lines means the shortest script. With 5 and 4 lines and 3 shared, that
            // is 9 - 6 = 3 edits.
            QCOMPARE(same, lcsLength(aLines, bLines));
        }
    }

    // Large texts: computed off the main thread, and the cap says so instead of running out of memory.
    void diffOfLargeTexts()
    {
        const QString before = numberedLines(50'000);
        const QString after = numberedLines(50'000, 25'000, 3);
        const MindSourceDiffResult result = runTask(MindSourceDiffEngine::compute(before, after));
        QVERIFY(!result.tooLarge);
        // 49,997 shared lines, 3 removed and 3 added make 50,003.
        QCOMPARE(result.lines.size(), 50'003);
        // Positions 25,000 to 25,002 hold the removed lines, so the first added one stands at
        // 25,003.
        QCOMPARE(result.lines.at(25'000).kind, MindSourceDiffLine::Kind::removed);
        QCOMPARE(result.lines.at(25'003).text, u"changed 25000"_s);

        // Wholly different texts: still a correct comparison, in bounded work.
        QStringList other;
        for (int i = 0; i < 20'000; ++i)
            other.append(u"other %1"_s.arg(i));
        const MindSourceDiffResult different = MindSourceDiffEngine::lines(numberedLines(20'000), other.join(u'\n'));
        // No line is shared, so each of the 20,000 old lines is removed and each of the 20,000 new
        // ones added.
        QCOMPARE(different.lines.size(), 40'000);

        // A text of kMaxLines + 1 breaks has one line more than that, so it lies over the limit.
        // The result then carries the flag and no lines, so callers must look at tooLarge before
        // reading an empty list as a result.
        const QString huge(MindSourceDiffEngine::kMaxLines + 1, u'\n');
        QVERIFY(MindSourceDiffEngine::lines(huge, u"a"_s).tooLarge);
        QVERIFY(MindSourceDiffEngine::lines(huge, u"a"_s).lines.isEmpty());
    }

    void classifyInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        // Stands in for the title that the caller passes to resolve; it is used when the input is
        // not a web address.
        const QString untitled = u"Untitled"_s;
        // White space around the input is dropped but the space inside stays. A web address serves
        // as its own title and leaves the text unset.
        QTest::newRow("web address") << u"  https://example.com/a b\n"_s << u"url"_s << u"https://example.com/a b"_s
                                     << QString() << u"https://example.com/a b"_s;
        // Scheme and domain are matched without regard to case, while the address keeps its
        // spelling.
        QTest::newRow("capitals") << u"HTTPS://WWW.YOUTUBE.COM/WATCH?V=1"_s << u"youtube"_s
                                  << u"HTTPS://WWW.YOUTUBE.COM/WATCH?V=1"_s << QString()
                                  << u"HTTPS://WWW.YOUTUBE.COM/WATCH?V=1"_s;
        QTest::newRow("short link") << u"http://youtu.be/x"_s << u"youtube"_s << u"http://youtu.be/x"_s << QString()
                                    << u"http://youtu.be/x"_s;
        QTest::newRow("embed domain") << u"https://www.youtube-nocookie.com/embed/x"_s << u"youtube"_s
                                      << u"https://www.youtube-nocookie.com/embed/x"_s << QString()
                                      << u"https://www.youtube-nocookie.com/embed/x"_s;
        // The domain is looked for in the whole address, so a mention in the query is enough to
        // give the type youtube.
        QTest::newRow("domain in the query")
            << u"https://other.test/?u=youtube.com"_s << u"youtube"_s << u"https://other.test/?u=youtube.com"_s
            << QString() << u"https://other.test/?u=youtube.com"_s;
        // The X stands where the dot belongs; a pattern with an unescaped dot would match it.
        QTest::newRow("dot is literal") << u"https://youtubeXcom.test/"_s << u"url"_s << u"https://youtubeXcom.test/"_s
                                        << QString() << u"https://youtubeXcom.test/"_s;
        // Without http or https in front the input is taken as text, even when it names a known
        // domain.
        QTest::newRow("no scheme") << u"youtube.com/watch"_s << u"text"_s << untitled << u"youtube.com/watch"_s
                                   << QString();
        QTest::newRow("other scheme") << u"ftp://host/file"_s << u"text"_s << untitled << u"ftp://host/file"_s
                                      << QString();
        QTest::newRow("mail") << u"mailto:a@b.test"_s << u"text"_s << untitled << u"mailto:a@b.test"_s << QString();
        QTest::newRow("blank") << u" \n\t"_s << u"text"_s << untitled << u""_s << QString();
    }

    void classifyInput()
    {
        QFETCH(QString, input);
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, url);
        const MindSourceInput::Payload payload = MindSourceInput::resolve(input, u"Untitled"_s);
        QCOMPARE(payload.type, type);
        QCOMPARE(payload.title, title);
        // A null string in the table stands for a value that must be unset, which is not the same
        // as one that is set but empty.
        QCOMPARE(payload.text, text.isNull() ? std::nullopt : std::optional(text));
        QCOMPARE(payload.url, url.isNull() ? std::nullopt : std::optional(url));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included after
// it; without that the meta-object is missing at link time.
MURMELA_TEST_GUILESS_MAIN(TestMindIngestWatch)
#include "tst_mindingestwatch.moc"
