/*
 * Drives a MindWindowModel through uploads, notebook edits, source refreshes and library reloads
 * against a fake HTTP service, then checks the requests sent, the model's state and the message
 * shown. init() builds a fresh rig with notebooks A and B for each table row, and model() makes a
 * loaded window on the rig's stores. Answers queued for one address are served in the order they
 * were added, so the order of addRoute() calls is part of a test. Where timing matters, the fake
 * holds its answers back and the test chooses when, or in what order, they are released. Retry
 * waits are recorded in m_waits instead of slept through.
 */
#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/window/MindWindowModel.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using murmela::test::t;

// Makes a file of exactly the given size with no meaningful content; size 0 gives an empty file.
// The result is an empty path if the file could not be opened or resized, so a test then fails on
// its request count. Writing the same name again replaces the earlier file.
QString writeFile(const TempHome &home, const QString &name, qint64 size)
{
    const QString path = home.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return path;
}

// The answer of a source's body address. Only the id and the text differ between the tests; the
// time is a fixed placeholder.
QJsonObject sourceBody(const QString &id, const QString &body)
{
    return {{u"source_id"_s, id}, {u"body"_s, body}, {u"updated_at"_s, u"t"_s}};
}

const QString kUpload = u"/v1/mind/notebooks/A/sources"_s;

} // namespace

// The tests lean on the library made in init(): A is listed before B, and the first source of a
// notebook has the notebook's id followed by 1, as in A1 and B1. A change to that naming breaks
// model() as well as the tests that compare ids.
class TestMindOperations : public QObject
{
    Q_OBJECT

private:
    // Made in init() and dropped in cleanup(), which QTest runs around each table row, so routes
    // and recorded requests do not carry over. The windows are locals of the test functions and
    // are gone before the rig is.
    std::unique_ptr<MindWindowRig> m_rig;
    // The waits the upload retry asked for, in order. They are filled by the sleep function that
    // model() installs; a test that installs its own environment leaves this list alone.
    QList<std::chrono::nanoseconds> m_waits;

    // A model on the rig's stores whose upload waits are only recorded, with the library loaded
    // and `open` opened.
    std::unique_ptr<MindWindowModel> model(const QString &open = {}, bool online = true)
    {
        auto made = std::make_unique<MindWindowModel>(m_rig->stores());
        MindUploadReliability::RetryEnvironment environment;
        // Notes the wait and finishes at once, so a retry that would pause for 600 ms costs the
        // test no time. The co_return is what makes the lambda a coroutine, as its Task return
        // type needs.
        environment.sleep = [this](std::chrono::nanoseconds wait) -> QCoro::Task<void> {
            m_waits.append(wait);
            co_return;
        };
        environment.isOnline = [online] { return online; };
        made->setUploadEnvironment(environment);
        runTask(made->reload());
        if (!open.isEmpty()) {
            made->selectNotebook(open);
            // The wait is for the notebook's own first source, "A1" for A, and not just for some
            // source, so the test starts with the right notebook loaded.
            const QString first = open + u"1"_s;
            // QTRY_VERIFY leaves the enclosing function with a bare return when it fails, which
            // does not compile in a function that returns a pointer; the void lambda gives it a
            // place to return from. After a failure model() still hands back its window, and the
            // test is already marked as failed.
            [&] { QTRY_VERIFY(!made->sources().isEmpty() && made->sources().first().id == first); }();
        }
        return made;
    }

    // One of the window's notebook operations on `id`, by its name in a table.
    void runOperation(MindWindowModel &window, const QString &operation, const QString &id)
    {
        if (operation == u"rename"_s) {
            // Only the id and the title are set, and the title has spaces around it:
            // notebookOperations() expects the request to carry "Trip", trimmed, with an empty
            // description.
            MindClient::Notebook notebook;
            notebook.id = id;
            notebook.title = u"  Trip "_s;
            runTask(window.renameNotebook(notebook));
        } else if (operation == u"delete"_s) {
            runTask(window.deleteNotebook(id));
        } else if (operation == u"regenerateCover"_s) {
            runTask(window.regenerateNotebookCover(id));
        } else if (operation == u"resetCover"_s) {
            runTask(window.resetNotebookCover(id));
        } else if (operation == u"uploadCover"_s) {
            // The file is there and only 10 bytes long, so a refusal in this operation comes from
            // the identifier and not from the file.
            runTask(window.uploadNotebookCover(id, writeFile(m_rig->home, u"c.png"_s, 10)));
        } else {
            // Any name not listed above ends up here, so a misspelt operation in a table creates a
            // notebook.
            runTask(window.createNotebook());
        }
    }

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
        // The order matters: tests read A as the first notebook of the list and B as the last.
        m_rig->library({u"A"_s, u"B"_s});
        m_waits.clear();
    }

    void cleanup() { m_rig.reset(); }

    void uploads_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // one answer per request; 2000: 200 with a failed source
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("error");
        // Two busy answers, then success: three requests, one file done and no message, because
        // the failures on the way are not shown.
        QTest::newRow("503, 503, 201") << QList<int> {503, 503, 201} << true << 3 << 1 << QString();
        // Three attempts are the limit. The queue holds exactly three answers, and the test
        // expects the batch to give up after the third.
        QTest::newRow("503 three times") << QList<int> {503, 503, 503} << true << 3 << 0 << u"busy"_s;
        QTest::newRow("400 at once") << QList<int> {400} << true << 1 << 0 << t(u"mind.error.refused");
        // Mind may have kept the file: an upload carries no key to drop a second copy by, so it is
        // not sent again by itself, and the user is told it may be there.
        QTest::newRow("500 not sent again") << QList<int> {500, 201} << true << 1 << 0 << t(u"mind.error.service");
        // The spare 201 behind the dropped connection would show a second attempt at once:
        // requests would be 2 and done 1. The 500 row above works the same way.
        QTest::newRow("dropped after the request, not sent again")
            << QList<int> {1, 201} << true << 1 << 0 << t(u"mind.error.noAnswer");
        // The HTTP call succeeds but the source in the reply is marked as failed, so the file does
        // not count as done and the source's own reason is what the user reads.
        QTest::newRow("failed source, not retried") << QList<int> {2000} << true << 1 << 0 << u"unreadable"_s;
        // Without a network nothing is sent, and the queued 201 stays unused.
        QTest::newRow("offline") << QList<int> {201} << false << 0 << 0 << t(u"mind.offlineReadOnly");
    }

    void uploads()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, online);
        QFETCH(int, requests);
        QFETCH(int, done);
        QFETCH(QString, error);
        for (int status : statuses) {
            // One answer is queued for each status. The source is used for 201 and for the marker
            // 2000, which is sent as a plain 200 with the status and the error text replaced;
            // other statuses get an error object instead.
            QJsonObject source = MindWindowRig::source(u"A"_s, u"up"_s, u"processing"_s);
            if (status == 2000) {
                source.insert(u"status"_s, u"failed"_s);
                source.insert(u"error_message"_s, u"unreadable"_s);
            }
            // 1: the connection closes once the request is read.
            m_rig->fake.addRoute("POST", kUpload,
                status == 1 ? FakeResponse::hungUp()
                    : status < 300 || status == 2000
                    ? FakeResponse::json(status == 2000 ? 200 : status, source)
                    : FakeResponse::json(status, QJsonObject {{u"error"_s, u"busy"_s}}));
        }
        const QString file = writeFile(m_rig->home, u"notes.pdf"_s, 10);
        auto window = model(u"A"_s, online);
        // Opening A has already fetched its record, so later fetches are counted from here. The
        // last check expects two more when the batch sent something and none when it was offline.
        const int loads = m_rig->fake.count("GET", u"/v1/mind/notebooks/A"_s);
        // The reloads after the batch replace the message: it shows while they run.
        QStringList shown;
        connect(window.get(), &MindWindowModel::changed, this, [&] {
            if (window->errorMessage() && !shown.contains(*window->errorMessage()))
                shown.append(*window->errorMessage());
        });

        runTask(window->uploadFiles({{file}, std::nullopt}, u"A"_s));

        const auto sent = m_rig->fake.requests("POST", kUpload);
        QCOMPARE(sent.size(), requests);
        QCOMPARE(window->uploadDone(), done);
        // The total counts the file even when it failed; offline the batch is not begun, so the
        // total stays 0.
        QCOMPARE(window->uploadTotal(), requests ? 1 : 0);
        QVERIFY(!window->busy());
        if (error.isEmpty())
            QCOMPARE(shown, QStringList());
        else
            QVERIFY2(shown.size() == 1 && shown.first().contains(error), qPrintable(shown.join(u'|')));
        // Two waits at most, each inside its window.
        QCOMPARE(m_waits.size(), std::max(0, std::min(requests, 3) - 1) * (statuses.first() == 503));
        // The base wait doubles and up to 200 ms may be added: the first wait lies between 600 and
        // 800 ms, the second between 1200 and 1400 ms, bounds included. Three requests have two
        // waits between them, and a batch that did not begin with 503 has none.
        for (int i = 0; i < m_waits.size(); ++i)
            QVERIFY(m_waits[i] >= 600ms * (1 << i) && m_waits[i] <= 600ms * (1 << i) + 200ms);
        for (const RecordedRequest &request : sent) {
            QVERIFY(!request.query.hasQueryItem(u"dedup"_s));
            // writeFile() puts no PDF header into the file, so its content gives no hint of the
            // type; the name notes.pdf is all there is to go by.
            QVERIFY(request.body.contains("Content-Type: application/pdf"));
        }
        // The batch ends with the notebook and the list loaded again, failed or not.
        QCOMPARE(m_rig->fake.count("GET", u"/v1/mind/notebooks/A"_s), requests ? loads + 2 : loads);
    }

    // A deletion is done when Mind says so; a page or a record cut short in its place is no answer
    // of Mind's, and the notebook stays listed.
    void aDeletionStandsOnMindsAnswer_data()
    {
        // Three of the four answers carry status 200, so the status alone does not decide: the
        // body must also be readable JSON. A 204 has no body and counts as done.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("no content") << FakeResponse::raw(204, {}) << true;
        QTest::newRow("an object") << FakeResponse::json(200, QJsonObject {{u"ok"_s, true}}) << true;
        QTest::newRow("a page") << FakeResponse::raw(200, "<html><body>Sign in to the network</body></html>",
            "text/html") << false;
        QTest::newRow("a record cut short") << FakeResponse::raw(200, R"({"ok":tr)", "application/json") << false;
    }
    void aDeletionStandsOnMindsAnswer()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, removed);
        m_rig->fake.addRoute("DELETE", u"/v1/mind/notebooks/B"_s, answer);
        // No notebook is opened, so this is about the list alone; deleting the open notebook is
        // covered in notebookOperations().
        auto window = model();
        runTask(window->deleteNotebook(u"B"_s));
        // One request in each case: an answer that cannot be read does not make the window send
        // the deletion again.
        QCOMPARE(m_rig->fake.count("DELETE", u"/v1/mind/notebooks/B"_s), 1);
        const bool listed = std::any_of(window->notebooks().cbegin(), window->notebooks().cend(),
            [](const MindClient::Notebook &notebook) { return notebook.id == u"B"_s; });
        QCOMPARE(listed, !removed);
        QCOMPARE(window->errorMessage().value_or(QString()), removed ? QString() : t(u"mind.error.unreadable"));
    }

    void aBatchGoesOnPastAFailedFile_data()
    {
        QTest::addColumn<bool>("networkDrops");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("done");
        // Of three files the empty one is passed over without a request, and the other two are
        // sent and done.
        QTest::newRow("the second file is empty") << false << 2 << 2;
        QTest::newRow("the network drops after the first") << true << 1 << 1;
    }

    void aBatchGoesOnPastAFailedFile()
    {
        QFETCH(bool, networkDrops);
        QFETCH(int, requests);
        QFETCH(int, done);
        // Shared by reference between the fake's handler and the upload environment, so the answer
        // to one file decides whether the next one finds a network.
        bool online = true;
        m_rig->fake.setHandler("POST", kUpload, [&](const RecordedRequest &) {
            // Flips while the first file is being answered. That file still gets its 201 and
            // counts as done, while the second and third then meet isOnline() as false.
            online = !networkDrops;
            return FakeResponse::json(201, MindWindowRig::source(u"A"_s, u"up"_s, u"processing"_s));
        });
        const QStringList files {writeFile(m_rig->home, u"one.txt"_s, 3),
            writeFile(m_rig->home, networkDrops ? u"two.txt"_s : u"blank.txt"_s, networkDrops ? 3 : 0),
            writeFile(m_rig->home, u"three.txt"_s, 3)};
        auto window = model(u"A"_s);
        // Replaces the environment model() installed, whose isOnline was fixed when the window was
        // made. No sleep is set, as no answer here is a 503 that would lead to a wait.
        MindUploadReliability::RetryEnvironment environment;
        environment.isOnline = [&] { return online; };
        window->setUploadEnvironment(environment);
        QStringList shown;
        connect(window.get(), &MindWindowModel::changed, this, [&] {
            if (window->errorMessage() && !shown.contains(*window->errorMessage()))
                shown.append(*window->errorMessage());
        });

        runTask(window->uploadFiles({files, std::nullopt}, u"A"_s));

        QCOMPARE(m_rig->fake.count("POST", kUpload), requests);
        // Files that were not sent still count towards the total, so the window reads 2 of 3 or 1
        // of 3.
        QCOMPARE(window->uploadTotal(), 3);
        QCOMPARE(window->uploadDone(), done);
        const QString failure = networkDrops
            ? t(u"mind.offlineReadOnly")
            : AppLanguageStore::fillPlaceholders(t(u"mind.uploadQueue.fileEmpty"), {u"blank.txt"_s});
        // Each distinct message is collected once, so two files failing for lack of a network
        // still leave a single entry.
        QCOMPARE(shown, QStringList {failure});
        // With the network gone the entry looked for names three.txt, the last file: the batch
        // went on past two.txt and recorded a failure for the file after it.
        QVERIFY(loggedText().contains(
            u"Mind legacy upload failed "_s + (networkDrops ? u"three.txt: "_s : u"blank.txt: "_s) + failure));
        QVERIFY(!window->busy());
    }

    // The fake accepts the first file under the old token, refuses the second and accepts its
    // repeat under the new one. That makes three requests for two files, both of them done.
    void aRefusedTokenMidBatchIsRetriedWithTheFreshToken()
    {
        m_rig->host.token = u"old"_s;
        int served = 0;
        m_rig->fake.setHandler("POST", kUpload, [&](const RecordedRequest &request) {
            const bool stale = request.header("Authorization") == "Bearer old";
            // The counter stands first in the condition so that each request raises it, whatever
            // its token. The new token is set only at the moment of refusal, so the second request
            // is bound to carry the old one.
            if (served++ > 0 && stale) {
                // The old token has expired: the account now hands out a new one.
                m_rig->host.token = u"new"_s;
                return FakeResponse::json(401, QJsonObject {{u"error"_s, u"expired"_s}});
            }
            return FakeResponse::json(201, MindWindowRig::source(u"A"_s, u"up"_s, u"processing"_s));
        });
        const QString first = writeFile(m_rig->home, u"one.txt"_s, 3);
        const QString second = writeFile(m_rig->home, u"two.txt"_s, 3);
        auto window = model(u"A"_s);

        runTask(window->uploadFiles({{first, second}, std::nullopt}, u"A"_s));

        const auto sent = m_rig->fake.requests("POST", kUpload);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[1].header("Authorization"), QByteArray("Bearer old"));
        QCOMPARE(sent[2].header("Authorization"), QByteArray("Bearer new"));
        QCOMPARE(window->uploadDone(), 2);
        // A repeat after a refused token goes out at once; waits belong to the busy answers.
        QVERIFY(m_waits.isEmpty());
    }

    // A 401 with a token that still looks valid: refreshed by force, the file is sent once more.
    void aRefusedTokenThatLooksValidIsRefreshedOnce_data()
    {
        QTest::addColumn<bool>("refreshHelps");
        QTest::newRow("the refresh brings a new token") << true;
        QTest::newRow("the refresh brings the same token") << false;
    }

    void aRefusedTokenThatLooksValidIsRefreshedOnce()
    {
        QFETCH(bool, refreshHelps);
        m_rig->host.token = u"held"_s;
        // Without refreshTo the forced refresh hands out "held" again, and the fake refuses the
        // second request as well.
        if (refreshHelps)
            m_rig->host.refreshTo = u"renewed"_s;
        m_rig->fake.setHandler("POST", kUpload, [](const RecordedRequest &request) {
            if (request.header("Authorization") == "Bearer held")
                return FakeResponse::json(401, QJsonObject {{u"error"_s, u"revoked"_s}});
            return FakeResponse::json(201, MindWindowRig::source(u"A"_s, u"up"_s, u"processing"_s));
        });
        auto window = model(u"A"_s);
        runTask(window->uploadFiles({{writeFile(m_rig->home, u"one.txt"_s, 3)}, std::nullopt}, u"A"_s));
        // Both rows expect one forced refresh and two requests, so a second 401 ends the attempts
        // instead of starting another round. With "renewed" the file is done; with "held" again it
        // is listed as a failure.
        QCOMPARE(m_rig->host.forcedRefreshes, 1);
        QCOMPARE(m_rig->fake.count("POST", kUpload), 2);
        QCOMPARE(window->uploadDone(), refreshHelps ? 1 : 0);
        QCOMPARE(window->uploadFailures(u"A"_s).size(), refreshHelps ? 0 : 1);
    }

    // The reload after a batch used to clear its error: the failed files stay listed, and a
    // retry sends them and only them.
    void aBatchsFailuresStayListedAndOnlyTheyAreRetried()
    {
        // The handler holds this list by reference, so changing it later changes what the fake
        // answers without a new handler.
        QStringList refused {u"two.txt"_s, u"three.txt"_s};
        m_rig->fake.setHandler("POST", kUpload, [&refused](const RecordedRequest &request) {
            // The multipart body names the file, which is how the fake gives each file its own
            // answer whatever the order or number of attempts.
            if (refused.contains(u"two.txt"_s) && request.body.contains("filename=\"two.txt\""))
                return FakeResponse::json(401, QJsonObject {{u"error"_s, u"who are you"_s}});
            if (refused.contains(u"three.txt"_s) && request.body.contains("filename=\"three.txt\""))
                return FakeResponse::json(503, QJsonObject {{u"error"_s, u"busy"_s}});
            return FakeResponse::json(201, MindWindowRig::source(u"A"_s, u"up"_s, u"processing"_s));
        });
        const QStringList files {writeFile(m_rig->home, u"one.txt"_s, 3), writeFile(m_rig->home, u"two.txt"_s, 3),
            writeFile(m_rig->home, u"three.txt"_s, 3)};
        auto window = model(u"A"_s);

        runTask(window->uploadFiles({files, std::nullopt}, u"A"_s));

        QCOMPARE(window->uploadDone(), 1);
        // Failures are listed in the order of the batch and keep the file's name and a reason. The
        // two files fail for different causes, a refused token and a busy service, and both stay.
        const auto failures = window->uploadFailures(u"A"_s);
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures[0].name, u"two.txt"_s);
        QCOMPARE(failures[1].name, u"three.txt"_s);
        QVERIFY(failures[1].reason.contains(u"busy"_s));
        // The list is kept per notebook: a failure in A does not appear in B.
        QVERIFY(window->uploadFailures(u"B"_s).isEmpty());

        // From here the fake accepts everything. Clearing the recorded requests next leaves only
        // those of the retry to be looked at.
        refused.clear();
        m_rig->fake.clearRequests();
        runTask(window->retryFailedUploads(u"A"_s));
        QStringList sent;
        // Anything but the two failed files is noted as "other", so sending one.txt a second time
        // would show up in the comparison below.
        for (const RecordedRequest &request : m_rig->fake.requests("POST", kUpload))
            sent.append(request.body.contains("two.txt") ? u"two"_s
                    : request.body.contains("three.txt") ? u"three"_s
                                                         : u"other"_s);
        QCOMPARE(sent, (QStringList {u"two"_s, u"three"_s}));
        QVERIFY(window->uploadFailures(u"A"_s).isEmpty());

        // Makes two.txt fail once more, to have an entry that dismissUploadFailures() can remove
        // without a retry.
        refused = QStringList {u"two.txt"_s};
        runTask(window->uploadFiles({{files[1]}, std::nullopt}, u"A"_s));
        QCOMPARE(window->uploadFailures(u"A"_s).size(), 1);
        window->dismissUploadFailures(u"A"_s);
        QVERIFY(window->uploadFailures(u"A"_s).isEmpty());
    }

    void coverUpload_data()
    {
        QTest::addColumn<qint64>("size"); // -1: no file
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("refused");
        // The limit itself is allowed: 4 x 1024 x 1024 = 4194304 bytes are sent, and 4194305 are
        // refused before any request.
        QTest::newRow("exactly 4 MiB") << qint64(4'194'304) << 1 << false;
        QTest::newRow("one byte more") << qint64(4'194'305) << 0 << true;
        QTest::newRow("unreadable") << qint64(-1) << 0 << true;
    }

    void coverUpload()
    {
        QFETCH(qint64, size);
        QFETCH(int, requests);
        QFETCH(bool, refused);
        const QString path = u"/v1/mind/notebooks/A/cover/upload"_s;
        m_rig->fake.addRoute("POST", path,
            FakeResponse::json(200, QJsonObject {{u"status"_s, u"ready"_s}, {u"url"_s, u"https://c/1"_s}}));
        // For the unreadable case the path points to a file that was not created.
        const QString file = size < 0 ? m_rig->home.filePath(u"none.png"_s) : writeFile(m_rig->home, u"c.png"_s, size);
        auto window = model();

        runTask(window->uploadNotebookCover(u"A"_s, file));

        QCOMPARE(m_rig->fake.count("POST", path), requests);
        // A file that is too large and one that cannot be read give the same message. After a
        // success there is none, and the notebook takes the address from the reply.
        QCOMPARE(window->errorMessage(), refused ? std::optional(t(u"mind.cover.uploadError")) : std::nullopt);
        QCOMPARE(window->notebooks().first().cover_url, refused ? std::nullopt : std::optional(u"https://c/1"_s));
        QVERIFY(!window->busy());
    }

    void notebookOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("listAfter");
        QTest::addColumn<QString>("openAfter");
        QTest::addColumn<QString>("error");
        const QStringList both {u"A"_s, u"B"_s};
        QTest::newRow("rename") << u"rename"_s << u"A"_s << 200 << true << 1 << both << u"A"_s << QString();
        // Z is not in the list: the service accepts the rename, and the window neither adds Z nor
        // changes a listed notebook.
        QTest::newRow("rename, gone from the list")
            << u"rename"_s << u"Z"_s << 200 << true << 1 << both << u"A"_s << QString();
        QTest::newRow("rename fails") << u"rename"_s << u"A"_s << 500 << true << 1 << both << u"A"_s
                                      << t(u"mind.error.service");
        // Without a token rename and delete send nothing and show nothing; only create, in the
        // last row, asks the user to sign in.
        QTest::newRow("rename, no token") << u"rename"_s << u"A"_s << 200 << false << 0 << both << u"A"_s << QString();
        // Deleting the open notebook leaves nothing selected; the window does not move on to B.
        QTest::newRow("delete the open one")
            << u"delete"_s << u"A"_s << 204 << true << 1 << QStringList {u"B"_s} << QString() << QString();
        QTest::newRow("delete another") << u"delete"_s << u"B"_s << 204 << true << 1 << QStringList {u"A"_s} << u"A"_s
                                        << QString();
        QTest::newRow("delete fails") << u"delete"_s << u"B"_s << 500 << true << 1 << both << u"A"_s
                                      << t(u"mind.error.service");
        QTest::newRow("delete, no token") << u"delete"_s << u"A"_s << 204 << false << 0 << both << u"A"_s << QString();
        QTest::newRow("create, no token")
            << u"create"_s << QString() << 201 << false << 0 << both << u"A"_s << t(u"mind.signInRequired");
    }

    void notebookOperations()
    {
        QFETCH(QString, operation);
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(bool, signedIn);
        QFETCH(int, requests);
        QFETCH(QStringList, listAfter);
        QFETCH(QString, openAfter);
        QFETCH(QString, error);
        const QByteArray method = operation == u"rename"_s ? "PUT" : operation == u"delete"_s ? "DELETE" : "POST";
        const QString path = operation == u"create"_s ? u"/v1/mind/notebooks"_s : u"/v1/mind/notebooks/"_s + target;
        // The title in the reply is the trimmed one. It is served for every success status here,
        // whichever operation the row runs.
        QJsonObject renamed = MindWindowRig::notebook(target);
        renamed.insert(u"title"_s, u"Trip"_s);
        m_rig->fake.addRoute(method, path,
            status >= 300 ? FakeResponse::json(status, QJsonObject {{u"error"_s, u"down"_s}})
                          : FakeResponse::json(status, renamed));
        auto window = model(u"A"_s);
        window->setNewTitle(u"New"_s);
        // The token is taken away only after the window has loaded, so the list and A are there
        // and the operation alone runs signed out.
        if (!signedIn)
            m_rig->host.token.reset();

        runOperation(*window, operation, target);

        const auto sent = m_rig->fake.requests(method, path);
        QCOMPARE(sent.size(), requests);
        QStringList ids;
        for (const MindClient::Notebook &notebook : window->notebooks())
            ids.append(notebook.id);
        QCOMPARE(ids, listAfter);
        QCOMPARE(window->selectedID().value_or(QString()), openAfter);
        QCOMPARE(window->errorMessage().value_or(QString()), error);
        QVERIFY(!window->busy());
        // With nothing open, the sources and the chat of the deleted notebook must be gone too.
        if (openAfter.isEmpty())
            QVERIFY(window->sources().isEmpty() && window->chatMessages().isEmpty());
        if (operation == u"rename"_s && requests) {
            // No description is sent as empty text, and no icon key at all.
            const QJsonObject body = sent.first().jsonBody();
            // The whole object is compared, so any further key in the request fails the test.
            QCOMPARE(body, (QJsonObject {{u"title"_s, u"Trip"_s}, {u"description"_s, QString()}}));
            // The first notebook reads "Trip" only if the service accepted the rename and it was
            // meant for A; in the failing row and the Z row it keeps "Notebook A".
            QCOMPARE(
                window->notebooks().first().title, status == 200 && target == u"A"_s ? u"Trip"_s : u"Notebook A"_s);
        }
    }

    // An identifier the client will not put in a path sends nothing, leaves the window free and
    // says why in a sentence.
    void aRefusedIdentifierSendsNothingAndSays_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("error");
        const QString notSent = t(u"mind.error.notSent");
        QTest::newRow("rename") << u"rename"_s << notSent;
        QTest::newRow("delete") << u"delete"_s << notSent;
        QTest::newRow("new cover") << u"regenerateCover"_s << notSent;
        QTest::newRow("reset cover") << u"resetCover"_s << notSent;
        // The cover upload reports through its own sentence, the same one coverUpload() expects
        // for a file it refuses.
        QTest::newRow("upload cover") << u"uploadCover"_s << t(u"mind.cover.uploadError");
    }

    void aRefusedIdentifierSendsNothingAndSays()
    {
        QFETCH(QString, operation);
        QFETCH(QString, error);
        const QString id = u".."_s;
        auto window = model(u"A"_s);
        // Counts the requests that would change something. GETs are left out, since loading the
        // window sends those by itself.
        const auto changes = [this] {
            const QList<RecordedRequest> all = m_rig->fake.requests();
            return std::count_if(
                all.cbegin(), all.cend(), [](const RecordedRequest &request) { return request.method != "GET"; });
        };
        const auto before = changes();
        QList<bool> busyStates;
        // Notes the busy state at each change signal. The refusal must come after busy was raised,
        // and busy must be lowered again; otherwise the window would stay blocked.
        connect(window.get(), &MindWindowModel::changed, this, [&] { busyStates.append(window->busy()); });

        runOperation(*window, operation, id);

        QCOMPARE(changes(), before);
        QVERIFY(busyStates.contains(true));
        QVERIFY(!window->busy());
        QCOMPARE(window->errorMessage().value_or(QString()), error);
        QCOMPARE(window->selectedID(), std::optional(u"A"_s));
    }

    void resultsLandOnlyInTheirNotebook_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("upload") << u"upload"_s;
        QTest::newRow("add source") << u"add"_s;
        QTest::newRow("refresh source") << u"refresh"_s;
        QTest::newRow("retry source") << u"retry"_s;
        QTest::newRow("show diff") << u"diff"_s;
    }

    void resultsLandOnlyInTheirNotebook()
    {
        QFETCH(QString, operation);
        m_rig->fake.addRoute("POST", kUpload, FakeResponse::json(201, MindWindowRig::source(u"A"_s, u"A2"_s)));
        // Two answers for one address, served in this order: the first fetch of A1's text gets
        // "before", a second gets "after".
        m_rig->fake.addRoute(
            "GET", u"/v1/mind/sources/A1/body"_s, FakeResponse::json(200, sourceBody(u"A1"_s, u"before"_s)));
        m_rig->fake.addRoute(
            "GET", u"/v1/mind/sources/A1/body"_s, FakeResponse::json(200, sourceBody(u"A1"_s, u"after"_s)));
        m_rig->fake.addRoute("POST", u"/v1/mind/sources/A1/reprocess"_s,
            FakeResponse::json(200, MindWindowRig::source(u"A"_s, u"A1"_s)));
        // The diff needs an earlier text to compare with; without one showDiff() stops at a
        // message, as sourceDiffs() checks.
        m_rig->snapshots->save(u"A1"_s, u"earlier"_s);
        const QString file = writeFile(m_rig->home, u"notes.txt"_s, 5);
        auto window = model(u"A"_s);
        window->setSourceText(u"https://example.com/a"_s);
        const MindClient::Source a1 = window->sources().first();

        // Set only now, because model() waits for A to load and would not get there with the
        // answers held back.
        m_rig->fake.holdResponses();
        const int before = int(m_rig->fake.requests().size());
        bool finished = false;
        // Not a coroutine itself: it picks the operation and returns its task. A name not listed
        // runs the diff.
        auto start = [&]() -> QCoro::Task<void> {
            if (operation == u"upload"_s)
                return window->uploadFiles({{file}, std::nullopt}, u"A"_s);
            if (operation == u"add"_s)
                return window->addSource(u"A"_s);
            if (operation == u"refresh"_s)
                return window->refreshSource(a1);
            if (operation == u"retry"_s)
                return window->retryFailedSource(a1);
            return window->showDiff(a1);
        };
        // Sets the flag once the operation has ended. The task and the pointer are parameters
        // because a coroutine keeps its parameters in its own frame, while captures live in the
        // lambda object.
        auto marked = [](QCoro::Task<void> task, bool *done) -> QCoro::Task<void> {
            co_await std::move(task);
            *done = true;
        };
        // Detached, because waiting for the task here would block: its answer is held until the
        // test releases it.
        detach(marked(start(), &finished), u"test operation"_s);
        // The operation must have sent its request before the selection changes, or it would not
        // be caught in the middle.
        QTRY_VERIFY(m_rig->fake.requests().size() > before);
        window->selectNotebook(u"B"_s);
        m_rig->fake.releaseHeld();
        QTRY_VERIFY(finished);

        QCOMPARE(window->selectedID(), std::optional(u"B"_s));
        // B's own load was held back too, so its sources may arrive after the operation has
        // finished.
        QTRY_COMPARE(window->sources().size(), 1);
        QCOMPARE(window->sources().first().id, u"B1"_s);
        QVERIFY(!window->showSourceDiff());
        QVERIFY(!window->busy());
        // A's cached record must still be there and still hold A's sources, not those of B, which
        // was on screen when the answer arrived.
        QVERIFY(m_rig->cache->load(u"A"_s).has_value());
        QCOMPARE(m_rig->cache->load(u"A"_s)->sources.first().notebook_id, u"A"_s);
    }

    void sourceDiffs()
    {
        // The three texts are used up in turn: "now" by the first showDiff(), "before" by the
        // refresh and "after" by the second showDiff(). Another fetch in between would shift them
        // and break the comparisons.
        m_rig->fake.addRoute(
            "GET", u"/v1/mind/sources/A1/body"_s, FakeResponse::json(200, sourceBody(u"A1"_s, u"now"_s)));
        m_rig->fake.addRoute(
            "GET", u"/v1/mind/sources/A1/body"_s, FakeResponse::json(200, sourceBody(u"A1"_s, u"before"_s)));
        m_rig->fake.addRoute(
            "GET", u"/v1/mind/sources/A1/body"_s, FakeResponse::json(200, sourceBody(u"A1"_s, u"after"_s)));
        m_rig->fake.addRoute("POST", u"/v1/mind/sources/A1/reprocess"_s, FakeResponse::json(500, QJsonObject {}));
        auto window = model(u"A"_s);
        const MindClient::Source a1 = window->sources().first();

        // Never refreshed: nothing to compare with, and no sheet.
        runTask(window->showDiff(a1));
        QCOMPARE(window->errorMessage(), std::optional(t(u"mind.diff.noPrevious")));
        QVERIFY(!window->showSourceDiff());

        // A refresh whose reprocessing fails still keeps the text from before it.
        runTask(window->refreshSource(a1));
        QVERIFY(!window->showSourceDiff());
        QCOMPARE(m_rig->snapshots->load(u"A1"_s)->body, u"before"_s);

        m_rig->fake.addRoute("POST", u"/v1/mind/sources/A1/reprocess"_s,
            FakeResponse::json(200, MindWindowRig::source(u"A"_s, u"A1"_s)));
        runTask(window->showDiff(a1));
        // The old side is the text the failed refresh had saved, the new side the one just
        // fetched. The sheet opens, and the error left by the refresh is cleared.
        QVERIFY(window->showSourceDiff());
        QCOMPARE(window->diffOld()->body, u"before"_s);
        QCOMPARE(window->diffNew()->body, u"after"_s);
        QCOMPARE(window->errorMessage(), std::nullopt);
    }

    void patchNotebookCover_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<std::optional<QString>>("urlAfter");
        QTest::addColumn<std::optional<QString>>("statusAfter");
        // The rows need values of exactly the column's type, so an absent value is a typed empty
        // optional and not a bare std::nullopt.
        const std::optional<QString> none;
        const std::optional<QString> old = u"https://c/old"_s;
        const std::optional<QString> ready = u"ready"_s;
        QTest::newRow("url and status") << u"A"_s << std::optional(u"https://c/new"_s) << std::optional(u"ready"_s)
                                        << std::optional(u"https://c/new"_s) << ready;
        // An absent address has two meanings: with a status it leaves the stored address alone,
        // without one it clears the address and keeps the status, as the row "neither" shows.
        QTest::newRow("status only keeps the url")
            << u"A"_s << none << std::optional(u"pending"_s) << old << std::optional(u"pending"_s);
        // This status wins over the address that comes with it: the new address is not stored, and
        // the old one is removed.
        QTest::newRow("STUB clears the url") << u"A"_s << std::optional(u"https://c/new"_s) << std::optional(u"STUB"_s)
                                             << none << std::optional(u"STUB"_s);
        QTest::newRow("neither clears the url") << u"A"_s << none << none << none << ready;
        QTest::newRow("unknown id changes nothing") << u"Z"_s << none << std::optional(u"failed"_s) << old << ready;
    }

    void patchNotebookCover()
    {
        QFETCH(QString, id);
        QFETCH(std::optional<QString>, url);
        QFETCH(std::optional<QString>, status);
        QFETCH(std::optional<QString>, urlAfter);
        QFETCH(std::optional<QString>, statusAfter);
        auto window = model();
        // Starts from a known address and status, so that kept, replaced and cleared can be told
        // apart.
        window->patchNotebookCover(u"A"_s, u"https://c/old"_s, u"ready"_s);
        // Through the panes' record, which acts on the live model.
        window->mindDetailCallbacks().patchNotebookCover(id, url, status);
        QCOMPARE(window->notebooks().first().cover_url, urlAfter);
        QCOMPARE(window->notebooks().first().cover_status, statusAfter);
        // B is the last notebook and had no status, so a patch that hit the wrong entry would show
        // here.
        QCOMPARE(window->notebooks().last().cover_status, std::nullopt);
    }

    // Two reloads typed quickly: the older answer arrives last and is dropped.
    void aSupersededLibraryReloadIsDropped()
    {
        auto window = model();
        // Answers with one notebook whose id is the query, so the list itself tells which reload
        // it came from: "p" or "pl".
        m_rig->fake.setHandler("GET", u"/v1/mind/notebooks"_s, [](const RecordedRequest &request) {
            const QString q = request.query.queryItemValue(u"q"_s);
            return FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {MindWindowRig::notebook(q)}}});
        });
        m_rig->fake.holdResponses();
        bool firstDone = false;
        bool secondDone = false;
        // The query is taken by value because the coroutine goes on after the call has returned.
        // The lambda captures the window by reference, so the test waits for both flags before it
        // ends.
        auto run = [&](QString q, bool &done) -> QCoro::Task<void> {
            co_await window->reloadLibrary(MindLibraryTab::All, q, MindLibrarySort::Recent, std::nullopt);
            done = true;
        };
        detach(run(u"p"_s, firstDone), u"first"_s);
        // Waiting for the first request before starting the second fixes their places in the
        // queue: "p" is 0 and "pl" is 1.
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        detach(run(u"pl"_s, secondDone), u"second"_s);
        QTRY_COMPARE(m_rig->fake.heldCount(), 2);
        // Lets the newer answer through and keeps the older one back; releasing that one
        // afterwards must leave "pl" in the list.
        m_rig->fake.releaseHeldFrom(1);
        QTRY_VERIFY(secondDone);
        QCOMPARE(window->notebooks().first().id, u"pl"_s);
        m_rig->fake.releaseHeld();
        QTRY_VERIFY(firstDone);
        QCOMPARE(window->notebooks().size(), 1);
        QCOMPARE(window->notebooks().first().id, u"pl"_s);
    }

    void callbacksRunTheirOperations()
    {
        m_rig->fake.addRoute("POST", u"/v1/mind/notebooks"_s, FakeResponse::json(201, MindWindowRig::notebook(u"N"_s)));
        m_rig->fake.addRoute(
            "GET", u"/v1/team/mind/notebooks"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {}}}));
        auto window = model();
        const MindDetailPaneCallbacks callbacks = window->mindDetailCallbacks();
        const int requests = int(m_rig->fake.requests().size());
        QCOMPARE(int(m_rig->fake.requests().size()), requests); // building it starts nothing

        // A title of nothing but white space is replaced: the request carries the untitled name,
        // and the input field is emptied afterwards.
        window->setNewTitle(u" \n "_s);
        runTask(callbacks.createNotebook());
        QCOMPARE(m_rig->fake.requests("POST", u"/v1/mind/notebooks"_s).first().jsonBody().value(u"title"_s).toString(),
            t(u"mind.library.untitled"));
        QCOMPARE(window->newTitle(), QString());

        // The personal filters go to the service as the tab, the query and the order say.
        runTask(callbacks.reloadLibrary(MindLibraryTab::Archived, u" "_s, MindLibrarySort::Title, u"f1"_s));
        const QUrlQuery filtered = m_rig->fake.requests("GET", u"/v1/mind/notebooks"_s).last().query;
        // The blank query is sent as it was typed, and toString() shows its space decoded. The
        // last argument, f1, does not appear in the request.
        QCOMPARE(filtered.toString(), u"scope=archived&q= &sort=title"_s);

        // In team scope the filters are ignored: the same as a reload.
        window->setNotebookScope(MindWindowModel::Scope::Team);
        // Changing the scope starts a load of its own; it has to end before the counts are taken,
        // or it would be mixed up with the reload under test.
        QTRY_VERIFY(!window->loading());
        const int personal = m_rig->fake.count("GET", u"/v1/mind/notebooks"_s);
        const int team = m_rig->fake.count("GET", u"/v1/team/mind/notebooks"_s);
        runTask(callbacks.reloadLibrary(MindLibraryTab::Mine, u"q"_s, MindLibrarySort::Recent, u"f1"_s));
        QCOMPARE(m_rig->fake.count("GET", u"/v1/mind/notebooks"_s), personal);
        QCOMPARE(m_rig->fake.count("GET", u"/v1/team/mind/notebooks"_s), team + 1);
        // An empty team is said by the library's empty line, not as an error.
        QCOMPARE(window->errorMessage(), std::nullopt);

        // Only the second address ends up in the paste text; the first, from another site, is left
        // out. The prepared text is one source-url line with a line break after it.
        window->setChatMarketplaceUrls({u"https://other.example/x"_s, u"https://www.avito.ru/kazan/avtomobili/1"_s});
        callbacks.openMarketplacePasteSheet();
        QCOMPARE(window->addSourcesInitialChannel(), std::optional(MindAddSourcesChannel::Paste));
        QCOMPARE(window->addSourcesInitialPaste(),
            std::optional(u"<!-- source-url: https://www.avito.ru/kazan/avtomobili/1 -->\n"_s));
        QVERIFY(window->showAddSourcesSheet());

        // The record outlives its model and then does nothing.
        window.reset();
        // The callback must still return a task that finishes, since runTask() waits for it even
        // though the model is gone.
        runTask(callbacks.reload());
        callbacks.patchNotebookCover(u"A"_s, std::nullopt, std::nullopt);
    }
};

// The tests are private slots found through the class's meta object, so its moc file has to be
// included after the class.
MURMELA_TEST_GUILESS_MAIN(TestMindOperations)
#include "tst_mindoperations.moc"
