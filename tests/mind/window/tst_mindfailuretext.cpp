/*
 * Checks that a failure in the Mind window reaches the user as one of the application's own
 * translated sentences, while text meant for developers stays out of sight. The first table throws
 * errors straight into mindFailureText(); other tests let a fake service answer badly and read
 * what the window's objects then show. Expected text is looked up by key in AppLanguageStore,
 * whose language initTestCase() sets first. The rest follow an error through the model: what a
 * notebook's 404 does to the library and its cache, and when the error line is cleared.
 */
#include <QtTest>

#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/client/MindHttp.h"
#include "mind/ingest/MindFolderWatch.h"
#include "mind/ingest/MindResearchWizardModel.h"
#include "mind/library/MindLibraryGridModel.h"
#include "mind/records/MindCoding.h"
#include "mind/window/MindFailureText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

using FailureThrower = std::function<void()>;

// Runs the thrower and gives back the text for whatever it threw. A thrower that throws nothing
// yields an empty string, which fails the comparison with a real sentence instead of passing
// unnoticed.
QString failureTextOf(const FailureThrower &thrower)
{
    try {
        thrower();
    } catch (const std::exception &error) {
        // The error is caught by reference, so the object keeps its real type and
        // mindFailureText() can still tell a UrlError from a decoding error.
        return mindFailureText(error, u"test"_s);
    }
    return {};
}

// Makes an error under the client's own domain with the HTTP status as its code. The first table
// also passes -1, for an error event inside an answer, where no HTTP status tells of the failure.
Error serviceError(int status, const QString &message)
{
    return Error(QString::fromLatin1(MindClient::kErrorDomain), status, message);
}

// A call of the Mind window against the fake service; what the window then shows.
using WindowCall = std::function<QString()>;

} // namespace

// QTest columns and QFETCH carry values by meta type, so both function types have to be declared
// before a table can hold them.
Q_DECLARE_METATYPE(FailureThrower)
Q_DECLARE_METATYPE(WindowCall)

class TestMindFailureText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before the tables are built, so the shown and the expected text are both looked up in
    // English.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // What users met in the error row, each said as what happened; the developer's text is the
    // log's alone.
    void eachFailureIsSaidInWords_data()
    {
        QTest::addColumn<FailureThrower>("thrower");
        QTest::addColumn<QString>("key");
        // A fragment of the thrown text rather than the whole, so a sentence that quotes only part
        // of it is caught too.
        QTest::addColumn<QString>("developerText");
        using K = MindClient::DecodingError::Kind;
        QTest::newRow("a missing key") << FailureThrower(
            [] { throw MindClient::DecodingError(K::MissingKey, u"id"_s, u"missing key \"id\""_s); })
                                       << u"mind.error.unreadable"_s << u"missing key"_s;
        // 2000 opening brackets without a closing one are no valid record at any depth, so
        // decodeRecord() has to throw here and not hand back an empty notebook.
        QTest::newRow("too deeply nested")
            << FailureThrower([] { MindClient::decodeRecord<MindClient::Notebook>(QByteArray(2000, '[')); })
            << u"mind.error.unreadable"_s << u"offset"_s;
        // This row and the next throw the same code with different limits, 4 x 1024 x 1024 =
        // 4194304 and 256 x 1024 x 1024 = 268435456. Both must give the same sentence, without the
        // byte count.
        QTest::newRow("a stream line too long") << FailureThrower([] {
            throw UrlError(UrlError::Code::dataLengthExceedsMaximum,
                u"An event of the answer stream is longer than 4194304 bytes."_s);
        }) << u"mind.error.tooLarge"_s << u"4194304"_s;
        QTest::newRow("a reply over the size cap") << FailureThrower([] {
            throw UrlError(UrlError::Code::dataLengthExceedsMaximum, u"The reply is longer than 268435456 bytes."_s);
        }) << u"mind.error.tooLarge"_s << u"268435456"_s;
        QTest::newRow("a studio job the service gave up")
            << FailureThrower([] { throw MindClient::ArtifactJobTerminalError::failed(u"scenario"_s); })
            << u"mind.studio.jobFailed"_s << u"scenario"_s;
        // A studio job and a plain request that ran out of time throw different types, yet share
        // one sentence; a job that failed has its own.
        QTest::newRow("a studio job that ran out of time")
            << FailureThrower([] { throw MindClient::ArtifactJobTerminalError::timedOut(); })
            << u"mind.error.timedOut"_s << u"Studio job"_s;
        QTest::newRow("connection refused")
            << FailureThrower([] { throw UrlError(UrlError::Code::cannotConnectToHost, u"Connection refused"_s); })
            << u"mind.error.offline"_s << u"Connection refused"_s;
        QTest::newRow("timed out") << FailureThrower(
            [] { throw UrlError(UrlError::Code::timedOut, u"The request timed out."_s); })
                                   << u"mind.error.timedOut"_s << u"timed out"_s;
        // segment() itself throws, so no request is involved. The fragment keeps its quotation
        // marks, so ordinary dots in the sentence do not match it.
        QTest::newRow("an identifier refused in a path")
            << FailureThrower([] { MindHttp::segment(u".."_s); }) << u"mind.error.notSent"_s << u"\"..\""_s;
        // The last resort, with no code, domain or status to choose by. The text of what() is left
        // to the standard library; libstdc++ and libc++ give "std::exception".
        QTest::newRow("a bare exception")
            << FailureThrower([] { throw std::exception(); }) << u"mind.error.failed"_s << u"std::exception"_s;
        // From here on the status picks the sentence: 404 and 410 share one, and 500 shares
        // another with -1, which is no HTTP status.
        QTest::newRow("no route") << FailureThrower([] { throw serviceError(404, u"no route"_s); })
                                  << u"mind.error.missing"_s << u"no route"_s;
        QTest::newRow("gone") << FailureThrower([] { throw serviceError(410, u"gone: notebook n1"_s); })
                              << u"mind.error.missing"_s << u"n1"_s;
        QTest::newRow("signed out") << FailureThrower([] { throw serviceError(401, u"token expired"_s); })
                                    << u"mind.error.signedOut"_s << u"token"_s;
        QTest::newRow("no access") << FailureThrower([] { throw serviceError(403, u"forbidden"_s); })
                                   << u"mind.error.forbidden"_s << u"forbidden"_s;
        QTest::newRow("refused") << FailureThrower([] { throw serviceError(400, u"title: too long"_s); })
                                 << u"mind.error.refused"_s << u"title"_s;
        QTest::newRow("busy") << FailureThrower([] { throw serviceError(429, u"rate limited"_s); })
                              << u"mind.error.busy"_s << u"rate"_s;
        QTest::newRow("the service broke")
            << FailureThrower([] { throw serviceError(500, u"Traceback (most recent call)"_s); })
            << u"mind.error.service"_s << u"Traceback"_s;
        QTest::newRow("an error event of the answer") << FailureThrower([] { throw serviceError(-1, u"overloaded"_s); })
                                                      << u"mind.error.service"_s << u"overloaded"_s;
    }

    void eachFailureIsSaidInWords()
    {
        QFETCH(FailureThrower, thrower);
        QFETCH(QString, key);
        QFETCH(QString, developerText);
        const QString shown = failureTextOf(thrower);
        QCOMPARE(shown, AppLanguageStore::shared().t(key));
        // After the equality above this is a check on the translated sentence itself: it fails if
        // the wording in the language store carries the developer's fragment.
        QVERIFY2(!shown.contains(developerText), qPrintable(shown));
    }

    // The window's calls tell the service's refusals in our sentences, whatever the service wrote.
    void everyWindowCallTellsOurSentence_data()
    {
        QTest::addColumn<WindowCall>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        // The three calls have to turn the failure into text themselves, since nothing here
        // catches an exception. Each reads it where its object keeps it: in the result, in the
        // sync message or in the error text.
        const WindowCall analyse = [] {
            MindLibraryGridModel grid({});
            return runTask(grid.analyzeNotebook(u"A"_s)).failure;
        };
        const WindowCall watches = [] {
            MindFolderWatchController controller;
            runTask(controller.load(u"A"_s));
            // An absent message becomes an empty string, so the test fails with a readable
            // comparison instead of dereferencing an empty optional.
            return controller.lastSyncMessage().value_or(QString());
        };
        const WindowCall research = [] {
            MindResearchWizardModel wizard({u"A"_s, QString(), {}, {}});
            wizard.setGoal(u"goal"_s);
            runTask(wizard.runPlan());
            return wizard.errorText().value_or(QString());
        };
        const struct
        {
            // A C string because addRow() formats the row name with %s.
            const char *name;
            WindowCall call;
            QByteArray method;
            QString path;
        } calls[] = {{"Analyse", analyse, "GET", u"/v1/mind/notebooks/A/analyze"_s},
            {"watched folders", watches, "GET", u"/v1/mind/notebooks/A/watches"_s},
            {"research plan", research, "POST", u"/v1/mind/notebooks/A/research/plan"_s}};
        const QPair<int, QString> answers[] = {{404, u"mind.error.missing"_s}, {400, u"mind.error.refused"_s},
            {500, u"mind.error.service"_s}, {403, u"mind.error.forbidden"_s}};
        // Three calls by four answers make twelve rows, with names such as "Analyse, 404".
        for (const auto &call : calls) {
            for (const auto &[status, key] : answers)
                QTest::addRow("%s, %d", call.name, status) << call.call << call.method << call.path << status << key;
        }
    }

    void everyWindowCallTellsOurSentence()
    {
        QFETCH(WindowCall, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, key);
        // Has to stand before call() runs: the calls take no service as an argument, so the fake
        // must already be in place when they send.
        MindWindowFixture f;
        // The body carries markup and a traceback; the exact comparison below leaves no room for
        // either in the shown text.
        f.fake.addRoute(method, path,
            FakeResponse::json(status, QJsonObject {{u"error"_s, u"no route <script>Traceback</script>"_s}}));
        const QString shown = call();
        QCOMPARE(shown, AppLanguageStore::shared().t(key));
        // Exactly one request: the call reached this address, and none of the four statuses made
        // it try again.
        QCOMPARE(f.fake.count(method, path), 1);
    }

    // A notebook the service answers for as gone is said to be deleted elsewhere and leaves the
    // library at once; an address of it the service lacks says so, and the notebook stays.
    void aGoneNotebookLeavesTheLibrary_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("gone");
        QTest::newRow("its record") << u"/v1/mind/notebooks/B"_s << true;
        QTest::newRow("its chat history") << u"/v1/mind/notebooks/B/chat"_s << false;
    }

    void aGoneNotebookLeavesTheLibrary()
    {
        QFETCH(QString, missing);
        QFETCH(bool, gone);
        MindWindowFixture f;
        f.route(u"A"_s, {MindWindowFixture::source(u"A"_s, u"a1"_s)}, {});
        // Added ahead of route() for B, so that where both cover an address the 404 is the earlier
        // answer.
        f.fake.addRoute("GET", missing, FakeResponse::json(404, QJsonObject {{u"error"_s, u"no route"_s}}));
        f.route(u"B"_s, {}, {});
        auto model = f.openModel(u"A"_s);
        model->selectNotebook(u"B"_s);
        // The same 404 gets two sentences: on the notebook's own record it means the notebook is
        // gone, on its chat history only that this address is lacking.
        const QString key = gone ? u"mind.error.notFound"_s : u"mind.error.missing"_s;
        QTRY_COMPARE(model->errorMessage(), std::optional(AppLanguageStore::shared().t(key)));
        QStringList listed;
        for (const MindClient::Notebook &notebook : model->notebooks())
            listed.append(notebook.id);
        const QStringList expected = gone ? QStringList {u"A"_s} : QStringList {u"A"_s, u"B"_s};
        QCOMPARE(listed, expected);
        // The stored list has to shrink with the shown one, or the deleted notebook would come
        // back from the cache. A missing cache counts as 0 and fails against the expected 1 or 2.
        QCOMPARE(f.listCache->load(u"personal"_s).value_or(QList<MindClient::Notebook>()).size(), listed.size());
    }

    // A source's own reason and this application's own sentences are kept as they are.
    void wordsMeantForTheUserStay()
    {
        QCOMPARE(failureTextOf([] { throw MindClient::SourceFailedError(u"The PDF is password protected."_s); }),
            u"The PDF is password protected."_s);
        // The same class that serviceError() builds, here under the domain MindUploads: its
        // message has to come out word for word.
        QCOMPARE(failureTextOf([] { throw Error(u"MindUploads"_s, 1, u"blank.txt is empty."_s); }),
            u"blank.txt is empty."_s);
    }

    // A notebook whose detail cannot be read says so in words, and the line goes when the user
    // goes back to the library; a new question clears an old send's line.
    void theRowSaysItAndLetsGo()
    {
        MindWindowFixture f;
        f.route(u"A"_s, {MindWindowFixture::source(u"A"_s, u"a1"_s)}, {});
        // Status 200 with a number where the title's text belongs: the transfer succeeds and the
        // decoding fails. The chat and lock routes below answer properly, so the record is what
        // causes the error.
        f.fake.addRoute("GET", u"/v1/mind/notebooks/B"_s, FakeResponse::json(200, QJsonObject {{u"title"_s, 3}}));
        f.fake.addRoute("GET", u"/v1/mind/notebooks/B/chat"_s, MindWindowFixture::items({}));
        f.fake.addRoute("GET", u"/v1/mind/notebooks/B/lock"_s,
            FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"B"_s}, {u"locked"_s, false}}));
        auto model = f.openModel(u"A"_s);
        model->selectNotebook(u"B"_s);
        QTRY_COMPARE(model->errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.unreadable")));
        model->selectNotebook(std::nullopt);
        // Compared without waiting, so the line must be gone by the time selectNotebook() returns.
        QCOMPARE(model->errorMessage(), std::nullopt);

        // 502 takes the same sentence as 500 does in the first table.
        f.fake.addRoute("POST", u"/v1/mind/notebooks/A/chat"_s, FakeResponse::json(502, QJsonObject {}));
        model->selectNotebook(u"A"_s);
        // Lets the opening of A get as far as its sources before the send, whose error is the one
        // under test.
        QTRY_VERIFY(!model->sources().isEmpty());
        model->setChatInput(u"first"_s);
        runTask(model->sendChat(u"A"_s));
        QCOMPARE(model->errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        model->setChatInput(u"second"_s);
        bool clearedOnStart = false;
        // The second send may fail again and leave a line of its own, so the final state would
        // prove nothing. What counts is a change signal during the send, with chatSendInFlight()
        // true and no error set.
        connect(model.get(), &MindWindowModel::changed, this, [&] {
            if (model->chatSendInFlight() && !model->errorMessage())
                clearedOnStart = true;
        });
        runTask(model->sendChat(u"A"_s));
        QVERIFY(clearedOnStart);
    }
};

// The class is defined in a .cpp, so its moc file has to be included after it.
MURMELA_TEST_GUILESS_MAIN(TestMindFailureText)
#include "tst_mindfailuretext.moc"
