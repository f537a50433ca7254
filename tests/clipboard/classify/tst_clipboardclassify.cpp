/*
 * Runs the classify worker against a temporary store and a fake HTTP service, and checks which
 * entries it sends, what it writes back and when it stops. A rig joins the two: a test adds aged
 * entries, gives the service its answer, runs a pass and then compares the requests, the stored
 * rows and the notices counted. The breaker is shared by the whole process, so the rig resets it
 * on both sides of a test. Answers are also decoded on their own, without a worker.
 */
#include <QtTest>

#include "../ClipboardTestSupport.h"
#include "base/NotificationCenter.h"
#include "clipboard/classify/ClipboardClassifyService.h"
#include "clipboard/classify/ClipboardClassifyWorker.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::ClipboardFixture;
using test::FakeResponse;
using test::FakeService;

namespace {

const QString kPath = QStringLiteral("/clipboard/classify");

// Builds a body with all five keys. A language or collection left out becomes an empty string, not
// a missing key, so the answer still decodes.
QJsonObject answer(const QString &summary, const QString &language = {}, const QString &collection = {},
    const QStringList &tags = {QStringLiteral("alpha"), QStringLiteral("beta")})
{
    return {{QStringLiteral("kind"), QStringLiteral("text")}, {QStringLiteral("language"), language},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)}, {QStringLiteral("summary"), summary},
        {QStringLiteral("suggested_collection"), collection}};
}

// The number stands near the front, so texts stay distinct after padding: i = 1 gives "entry 01 ",
// 9 characters, then x up to the length. The default of 130 lies above the 120 characters from
// which entries are sent.
QString longText(int i, int length = 130)
{
    QString text = QStringLiteral("entry %1 ").arg(i, 2, 10, QLatin1Char('0'));
    while (text.size() < length)
        text += QLatin1Char('x');
    return text.left(length);
}

// A store with a signed-in account against the fake service, and the worker over it.
struct ClassifyRig
{
    // The store, the service and the flag are declared before the worker and so outlive it: the
    // worker is built on the database, and its access callbacks read the other two.
    ClipboardFixture f;
    FakeService service;
    bool signedIn = true;
    std::unique_ptr<ClipboardClassifyWorker> worker;
    int ownNotices = 0;
    QObject context;

    ClassifyRig()
    {
        // The breaker's state is static. A failure left by an earlier test would spoil the exact
        // count that the refusal test expects.
        MurmelaResilienceGuard::resetForTesting();
        service.start();
        ClipboardCloudAccess access;
        // Read at each call, so a test can sign out or in after the worker is built. The callbacks
        // hold this, which ties them to the rig's address.
        access.isLoggedIn = [this] { return signedIn; };
        access.baseURL = [this] { return service.baseUrl().toString() + QStringLiteral("/"); };
        access.accessToken = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); };
        worker
            = std::make_unique<ClipboardClassifyWorker>(*f.db, std::move(access), [] { return QStringLiteral("de"); });
        // Captures and other code may post the same notification. Only those that carry the
        // worker's own sender are counted.
        NotificationCenter::shared().observe(
            QStringLiteral("murmela.clipboardDidChange"), &context, [this](const QVariantMap &info) {
                if (info.value(QStringLiteral("sender")) == ClipboardClassifyWorker::kSender)
                    ++ownNotices;
            });
    }
    ~ClassifyRig() { MurmelaResilienceGuard::resetForTesting(); }

    // Stores the text, then sets its age, so the order of entries comes from the ages given and
    // not from how fast the test runs. A larger age means an older entry.
    QString add(const QString &text, qint64 age)
    {
        const QString id = f.capture(text)->id;
        f.age(id, age);
        return id;
    }
    // The texts in the order the service received them, which shows the order in which the worker
    // picked the entries.
    QStringList sentTexts() const
    {
        QStringList texts;
        for (const auto &request : service.requests("POST", kPath))
            texts.append(request.jsonBody().value(QStringLiteral("text")).toString());
        return texts;
    }
    // Returns only when the pass has ended, so requests and rows can be compared straight after
    // it.
    void pass(int limit) { test::runTask(worker->classifyPending(limit)); }
};

} // namespace

class TestClipboardClassify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodingNeedsEveryKey_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("complete") << QJsonDocument(answer(u"s"_qs)).toJson() << true;
        QJsonObject nullSummary = answer(u"s"_qs);
        // A key that is present but null must fail just as a missing one does, so the two have
        // rows of their own.
        nullSummary.insert(QStringLiteral("summary"), QJsonValue::Null);
        QTest::newRow("null summary") << QJsonDocument(nullSummary).toJson() << false;
        QJsonObject noTags = answer(u"s"_qs);
        noTags.remove(QStringLiteral("tags"));
        QTest::newRow("no tags") << QJsonDocument(noTags).toJson() << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }
    void decodingNeedsEveryKey()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        bool decoded = true;
        // Only whether decode() throws matters here; its result is dropped. An exception of a type
        // other than Error would leave the test function instead of counting as a refusal.
        try {
            ClipboardClassifyService::decode(body);
        } catch (const Error &) {
            decoded = false;
        }
        QCOMPARE(decoded, decodes);
    }

    void launchPassSendsTheEightNewestAndAnnouncesOnce()
    {
        ClassifyRig rig;
        rig.service.addRoute("POST", kPath, FakeResponse::json(200, answer(u"A summary"_qs)));
        QStringList newestFirst;
        // Ages run from 1000 down to 991, so the entry added last is the newest. Reversed, the
        // list starts with 09, and the first eight are 09 to 02; 01 and 00 stay for the next pass.
        for (int i = 0; i < 10; ++i)
            newestFirst.append(longText(i)), rig.add(longText(i), 1000 - i);
        std::reverse(newestFirst.begin(), newestFirst.end());
        rig.pass(ClipboardClassifyWorker::kLaunchLimit);
        QCOMPARE(rig.sentTexts(), newestFirst.mid(0, 8));
        const auto first = rig.service.requests("POST", kPath).first();
        QCOMPARE(first.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(first.jsonBody().value(QStringLiteral("locale")).toString(), u"de"_qs);
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing all
        // of them also proves that nothing else about the entry is sent.
        QCOMPARE(first.jsonBody().keys(), (QStringList {u"locale"_qs, u"text"_qs}));
        QTRY_COMPARE(rig.ownNotices, 1);
        QCOMPARE(rig.f.db->unclassified(100).size(), 2);

        // The second pass sends the two left over, 8 + 2 = 10. The third finds nothing, so it
        // makes no request and posts no notice, which leaves the notices at two.
        rig.pass(ClipboardClassifyWorker::kLaunchLimit);
        QCOMPARE(rig.service.count("POST", kPath), 10);
        rig.pass(ClipboardClassifyWorker::kLaunchLimit);
        QCOMPARE(rig.service.count("POST", kPath), 10);
        // Gives a notice still waiting in the event loop the chance to arrive before the count is
        // compared.
        QTest::qWait(0);
        QCOMPARE(rig.ownNotices, 2);
    }

    void onlyLongOrdinaryEntriesAreSent_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("sensitive");
        QTest::addColumn<bool>("summarised");
        QTest::addColumn<bool>("sent");
        // The rows at 119 and 120 fix the limit from both sides: 120 is the first length that is
        // sent. The other two are long enough and are held back only by their flag or summary.
        QTest::newRow("119 characters") << 119 << false << false << false;
        QTest::newRow("120 characters") << 120 << false << false << true;
        QTest::newRow("sensitive") << 400 << true << false << false;
        QTest::newRow("already summarised") << 400 << false << true << false;
    }
    void onlyLongOrdinaryEntriesAreSent()
    {
        QFETCH(int, length);
        QFETCH(bool, sensitive);
        QFETCH(bool, summarised);
        QFETCH(bool, sent);
        ClassifyRig rig;
        rig.service.addRoute("POST", kPath, FakeResponse::json(200, answer(u"A summary"_qs)));
        const QString id = rig.add(longText(1, length), 10);
        // Set directly in the table, so the row tests the worker's choice of entries and not what
        // a capture would do with such a text.
        if (sensitive)
            rig.f.raw.exec(QStringLiteral("UPDATE clipboard_entries SET is_sensitive = 1 WHERE id = ?"), {id});
        if (summarised)
            rig.f.db->applyClassification(id, u"Known"_qs, {}, std::nullopt, std::nullopt);
        rig.pass(8);
        QCOMPARE(rig.service.count("POST", kPath), sent ? 1 : 0);
    }

    void answersAreWrittenBack()
    {
        ClassifyRig rig;
        const QString id = rig.add(longText(1), 10);
        // A language is stored beforehand to show that an answer with an empty one keeps it and
        // does not clear it.
        rig.f.raw.exec(QStringLiteral("UPDATE clipboard_entries SET detected_lang = 'en' WHERE id = ?"), {id});
        // One entry is pending in each pass, so each pass takes one answer, in this order. A third
        // request would find the list empty.
        QList<QJsonObject> answers {answer(u"Short"_qs, {}, u"dev_notes"_qs), answer(u"Again"_qs, u"fr"_qs, u"  "_qs)};
        rig.service.setHandler(
            "POST", kPath, [&](const auto &) { return FakeResponse::json(200, answers.takeFirst()); });
        rig.pass(8);
        ClipboardEntry entry = *rig.f.db->fetch(id);
        QCOMPARE(entry.summary, std::optional<QString>(u"Short"_qs));
        QCOMPARE(entry.aiTags, (QStringList {u"alpha"_qs, u"beta"_qs}));
        QCOMPARE(entry.detectedLang, std::optional<QString>(u"en"_qs));
        QVERIFY(entry.collectionID);
        QCOMPARE(rig.f.db->collections().first().slug, u"dev_notes"_qs);

        // Pending again, then answered with a language and no collection.
        rig.f.raw.exec(QStringLiteral("UPDATE clipboard_entries SET summary = NULL WHERE id = ?"), {id});
        // This answer replaces "en" with "fr". Its collection is only spaces, which counts as none
        // and takes the entry out of dev_notes.
        rig.pass(8);
        entry = *rig.f.db->fetch(id);
        QCOMPARE(entry.detectedLang, std::optional<QString>(u"fr"_qs));
        QCOMPARE(entry.collectionID, std::nullopt);
    }

    void refusalStopsThePassWithOneBreakerFailure()
    {
        ClassifyRig rig;
        for (int i = 0; i < 3; ++i)
            rig.add(longText(i), 100 - i);
        rig.service.addRoute("POST", kPath, FakeResponse::raw(401, "token expired"));
        // The log grows over the whole run, so only what comes after this point belongs to the
        // pass.
        const QString before = test::loggedText();
        rig.pass(8);
        // Three entries are pending, but the first 401 ends the pass: one request, one breaker
        // failure, one log line. All three stay unclassified, and with nothing written no notice
        // is posted.
        QCOMPARE(rig.service.count("POST", kPath), 1);
        QCOMPARE(MurmelaResilienceGuard::breaker(ResilienceSubsystem::clipboardClassify)->failureCount, 1);
        const QString logged = test::loggedText().mid(before.size());
        QCOMPARE(logged.count(QStringLiteral("Clipboard classify skipped: ")), 1);
        QVERIFY(logged.contains(QStringLiteral("token expired")));
        QCOMPARE(rig.f.db->unclassified(8).size(), 3);
        QTest::qWait(0);
        QCOMPARE(rig.ownNotices, 0);
    }

    void emptySummaryIsNotResentInALoop()
    {
        ClassifyRig rig;
        const QString id = rig.add(longText(1), 10);
        rig.service.addRoute("POST", kPath, FakeResponse::json(200, answer(QString(), u"de"_qs)));
        // Connected before install(), so that the end of the first pass cannot be missed.
        QSignalSpy passes(rig.worker.get(), &ClipboardClassifyWorker::passEnded);
        rig.worker->install();
        QTRY_COMPARE(passes.size(), 1);
        // The pass's own notice starts nothing.
        QTRY_COMPARE(rig.ownNotices, 1);
        // Leaves time for a pass wrongly started by that notice. The entry has no summary and is
        // still pending, so such a pass would show as a second request.
        QTest::qWait(50);
        QCOMPARE(rig.service.count("POST", kPath), 1);
        QCOMPARE(rig.f.db->fetch(id)->summary, std::nullopt);
        QCOMPARE(rig.f.db->fetch(id)->detectedLang, std::optional<QString>(u"de"_qs));

        // Copies elsewhere send it again, up to the cap.
        for (int i = 0; i < 5; ++i) {
            // Taken before the post, so a pass that ends quickly still counts. Each post must
            // bring a pass to its end, even once the entry has used up its attempts and nothing is
            // sent.
            const qsizetype ended = passes.size();
            NotificationCenter::shared().post(QStringLiteral("murmela.clipboardDidChange"));
            QTRY_VERIFY(passes.size() > ended);
        }
        // One request came from install() and at most five from the loop. The comparison can
        // therefore hold only for a cap of six or less.
        QCOMPARE(rig.service.count("POST", kPath), ClipboardDatabase::kMaxClassifyAttempts);
    }

    void nothingIsSentSignedOutOrWhileAPassRuns()
    {
        ClassifyRig rig;
        rig.add(longText(1), 10);
        rig.service.addRoute("POST", kPath, FakeResponse::json(200, answer(u"S"_qs)));
        rig.signedIn = false;
        rig.pass(8);
        QCOMPARE(rig.service.count("POST", kPath), 0);

        rig.signedIn = true;
        rig.service.holdResponses();
        QSignalSpy held(&rig.service, &FakeService::responseHeld);
        bool firstDone = false;
        // The rig and the flag are parameters because a coroutine copies those into its frame,
        // while captures would stay in the lambda object.
        auto first = [](ClassifyRig *r, bool *done) -> QCoro::Task<void> {
            auto pass = r->worker->classifyPending(8);
            co_await std::move(pass);
            *done = true;
        };
        // A QCoro task starts at the call and runs to its first suspension, so the pass is already
        // under way before anything awaits it.
        auto running = first(&rig, &firstDone);
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(rig.worker->isRunning());
        // Must return although the answer is still held, and without a request: a pass that finds
        // another one running does nothing.
        rig.pass(8);
        QCOMPARE(rig.service.count("POST", kPath), 1);
        rig.service.releaseHeld();
        test::runTask(std::move(running));
        QVERIFY(firstDone);
        QVERIFY(!rig.worker->isRunning());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardClassify)
#include "tst_clipboardclassify.moc"
