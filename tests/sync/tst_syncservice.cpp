/*
 * Runs the dictionary, snippet and history passes of SyncService over HTTP against a local service
 * and checks both sides afterwards. A test seeds the shared LocalDatabase and the version and
 * items in m_cloud, drives a pass to its end, then compares the recorded requests, the rows, the
 * stored version and the count of local changes. The database and the notification center are
 * process-wide, so init() builds them anew for each test and cleanup() takes them down. Tests
 * about overlapping work hold back the service's answers and start the pass as a coroutine, so
 * that they can act while it waits.
 */
#include <QtTest>

#include "base/NotificationCenter.h"
#include "foundation/MurmelaNotifier.h"
#include "platform/UserNotificationCenter.h"
#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "sync/SyncService.h"
#include "support/FakeService.h"
#include "support/FakeSyncDomains.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeService;
using test::FakeSyncDomains;
using test::runTask;

namespace {

class RecordingCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &request) override { requests.append(request); }
    QList<UserNotificationRequest> requests;
};

// Every item has the same updated_at, so for two items with one word the date cannot decide which
// is kept; their place in the list has to.
QJsonObject word(const QString &id, const QString &w, const QString &replacement)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("word"), w}, {QStringLiteral("replacement"), replacement},
        {QStringLiteral("updated_at"), QStringLiteral("2025-01-15T10:20:30Z")}};
}

// "word=replacement" of every local dictionary row, in its order.
QStringList localWords()
{
    QStringList words;
    for (const DictionaryEntry &entry : LocalDatabase::shared().dictionaryEntries())
        words.append(entry.word + QLatin1Char('=') + entry.replacement);
    return words;
}

// The same of a pushed or served list of items.
QStringList wireWords(const QJsonArray &items)
{
    QStringList words;
    for (const QJsonValue &item : items)
        words.append(item[QStringLiteral("word")].toString() + QLatin1Char('=')
            + item[QStringLiteral("replacement")].toString());
    return words;
}

// Item 0 is the newest and each further one is a minute older: a count of 3 from time t gives 0 at
// t, 1 at t - 60 s and 2 at t - 120 s. The number in an id thus grows with age, which the checks
// on trimmed rows rely on.
QJsonArray historyItems(int count, const QString &prefix, const QDateTime &newest)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject {{QStringLiteral("id"), prefix + QString::number(i)},
            {QStringLiteral("created_at"), newest.addSecs(-i * 60).toString(Qt::ISODate)},
            {QStringLiteral("engine"), QStringLiteral("cloud")}, {QStringLiteral("app_name"), QStringLiteral("Mail")},
            {QStringLiteral("raw_text"), QStringLiteral("raw")},
            {QStringLiteral("polished_text"), QStringLiteral("text")}});
    }
    return items;
}

// Adds one to *done when the pass has come to its end, so a test can start several without waiting
// and poll for them. The strings are taken by value because the coroutine frame outlives the call;
// done must outlive the task. A pass that throws is not counted.
QCoro::Task<void> countedDictionaryPass(QString base, QString token, int *done)
{
    co_await SyncService::syncDictionary(base, token);
    ++*done;
}

} // namespace

// m_cloud is built on a reference to *m_service, so it has to be released first, both in cleanup()
// and by the order of the members.
class TestSyncService : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeSyncDomains> m_cloud;
    std::shared_ptr<RecordingCenter> m_center;
    QString m_base;

    LocalDatabase &db() { return LocalDatabase::shared(); }
    // Waits for the pass and returns its result, the number of conflicts it has stored. A push
    // that was refused gives 0 as well, so 0 alone does not prove that anything was synced.
    int dictionaryPass() { return runTask(SyncService::syncDictionary(m_base, QStringLiteral("tok"))); }
    void historyPass() { runTask(SyncService::syncHistory(m_base, QStringLiteral("tok"))); }

private Q_SLOTS:
    void init()
    {
        // The home is made first and removed last, so the database object lives only while the
        // temporary home exists.
        m_home = std::make_unique<test::TempHome>();
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        m_service = std::make_unique<FakeService>();
        // When this fails init() returns at once and QtTest skips the test function, which would
        // otherwise use pointers that were not set.
        QVERIFY(m_service->start());
        m_cloud = std::make_unique<FakeSyncDomains>(*m_service, QStringLiteral("/v1"));
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_center = std::make_shared<RecordingCenter>();
        MurmelaNotifier::setCenter(m_center);
    }

    void cleanup()
    {
        MurmelaNotifier::setCenter(nullptr);
        m_cloud.reset();
        m_service.reset();
        LocalDatabase::replaceShared(nullptr);
        m_home.reset();
    }

    // Each row: how the local list came to be, the cursor, the service's copy; what was pushed
    // (none: no push) and what both sides hold afterwards.
    void pullOrPush_data()
    {
        QTest::addColumn<QStringList>("userAdded"); // through the screens: marks the list changed
        QTest::addColumn<QStringList>("synced"); // written by an earlier pass: unchanged
        QTest::addColumn<qint64>("cursor");
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QJsonArray>("served");
        QTest::addColumn<bool>("pushed");
        QTest::addColumn<QStringList>("expected"); // both sides after the pass, by word
        QTest::addColumn<qint64>("cursorAfter");

        // Four items that leave two words: the word of s2 is blank and is dropped, and s3 and s4
        // share "teh", where the later one wins.
        const QJsonArray served {word(QStringLiteral("s1"), QStringLiteral("kube"), QStringLiteral("Kubernetes")),
            word(QStringLiteral("s2"), QStringLiteral(" "), QStringLiteral("skipped")),
            word(QStringLiteral("s3"), QStringLiteral("teh"), QStringLiteral("tha")),
            word(QStringLiteral("s4"), QStringLiteral("teh"), QStringLiteral("the"))};
        const QStringList servedWords {QStringLiteral("kube=Kubernetes"), QStringLiteral("teh=the")};
        QTest::newRow("unchanged and behind: replaced")
            << QStringList() << QStringList {QStringLiteral("old=Old")} << qint64(3) << qint64(5) << served << false
            << servedWords << qint64(5);
        // Equal versions mean there is nothing to fetch, except that an empty list without local
        // changes is filled again. In anEmptiedListIsPushedEmpty() the deletion counts as a
        // change, and there the empty list wins.
        QTest::newRow("unchanged and empty at the same version: replaced")
            << QStringList() << QStringList() << qint64(7) << qint64(7) << served << false << servedWords << qint64(7);
        // The service's list is empty here, so taking it by mistake would lose old=Old and show in
        // the comparison.
        QTest::newRow("current and not empty: nothing sent")
            << QStringList() << QStringList {QStringLiteral("old=Old")} << qint64(5) << qint64(5) << QJsonArray()
            << false << QStringList {QStringLiteral("old=Old")} << qint64(5);
        QTest::newRow("service empty at 0, local words: pushed")
            << QStringList {QStringLiteral("zed=Zed")} << QStringList() << qint64(0) << qint64(0) << QJsonArray()
            << true << QStringList {QStringLiteral("zed=Zed")} << qint64(1);
        // Added on a second device before its first pass: kept, and the service's words join them.
        QTest::newRow("added before sign-in, service ahead: both kept")
            << QStringList {QStringLiteral("zed=Zed")} << QStringList() << qint64(0) << qint64(5) << served << true
            << QStringList {QStringLiteral("kube=Kubernetes"), QStringLiteral("teh=the"), QStringLiteral("zed=Zed")}
            << qint64(6);
    }

    void pullOrPush()
    {
        QFETCH(QStringList, userAdded);
        QFETCH(QStringList, synced);
        QFETCH(qint64, cursor);
        QFETCH(qint64, version);
        QFETCH(QJsonArray, served);
        QFETCH(bool, pushed);
        QFETCH(QStringList, expected);
        QFETCH(qint64, cursorAfter);
        QList<DictionaryEntry> earlier;
        // Splits at the first "=" only: section(0, 0) is the word and section(1) is the whole
        // rest, so a replacement may contain "=" itself.
        for (const QString &pair : synced)
            earlier.append({0, pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1), {}});
        // replaceDictionary() leaves the count of local changes alone, as after a pass, while
        // addDictionary() below raises it. This difference decides between pull and push.
        QVERIFY(db().replaceDictionary(earlier));
        for (const QString &pair : userAdded)
            QVERIFY(db().addDictionary(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)));
        if (cursor > 0)
            db().setSyncVersion(cursor);
        m_cloud->dictionary.version = version;
        m_cloud->dictionary.items = served;

        QCOMPARE(dictionaryPass(), 0);
        const QList<test::RecordedRequest> puts = m_service->requests("PUT", QStringLiteral("/v1/sync/dictionary"));
        QCOMPARE(puts.size(), pushed ? 1 : 0);
        QCOMPARE(localWords(), expected);
        QCOMPARE(db().syncVersion(), cursorAfter);
        // Zero after a pull as well as after a push: a count left over would make the next pass
        // push again.
        QCOMPARE(db().localChanges(LocalDatabase::RuleList::dictionary), 0);
        if (pushed) {
            const QJsonObject body = puts.first().jsonBody();
            QCOMPARE(puts.first().header("authorization"), QByteArray("Bearer tok"));
            // This is the version just read from the service, not the stored cursor: in the last
            // row the cursor is 0 and 5 is sent.
            QCOMPARE(body[QStringLiteral("base_version")].toInteger(), version);
            QCOMPARE(wireWords(body[QStringLiteral("items")].toArray()), expected);
            const QList<DictionaryEntry> rows = db().dictionaryEntries();
            // Items go out under ids made from the local row, so row 3 becomes dict_3. This also
            // holds for words taken over from the service: in the last row "kube" arrives as s1
            // and leaves as dict_ plus its row id.
            QCOMPARE(body[QStringLiteral("items")][0][QStringLiteral("id")].toString(),
                QStringLiteral("dict_") + QString::number(rows.first().id));
        }
        // A second pass neither loses nor duplicates anything.
        QCOMPARE(dictionaryPass(), 0);
        QCOMPARE(localWords(), expected);
    }

    // The deletion has to reach the service as an empty list. Were the empty table taken for that
    // of a new device, the pull would bring "teh" back.
    void anEmptiedListIsPushedEmpty()
    {
        QVERIFY(db().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
        QCOMPARE(dictionaryPass(), 0);
        QCOMPARE(wireWords(m_cloud->dictionary.items), QStringList {QStringLiteral("teh=the")});

        QVERIFY(db().deleteDictionaryEntry(db().dictionaryEntries().first().id));
        QCOMPARE(dictionaryPass(), 0);
        QVERIFY(m_cloud->dictionary.items.isEmpty());
        QVERIFY(db().dictionaryEntries().isEmpty());
        QCOMPARE(m_cloud->dictionary.version, 2);

        // The snippets domain follows the same rule on its own path and keys.
        QVERIFY(db().addSnippet(QStringLiteral("sig"), QStringLiteral("Regards")));
        QCOMPARE(runTask(SyncService::syncSnippets(m_base, QStringLiteral("tok"))), 0);
        QCOMPARE(m_cloud->snippets.items.size(), 1);
        QCOMPARE(m_cloud->snippets.items[0][QStringLiteral("trigger")].toString(), QStringLiteral("sig"));
        QVERIFY(m_cloud->snippets.items[0][QStringLiteral("id")].toString().startsWith(QStringLiteral("snip_")));
        // Snippets keep a version of their own: it is 1 after their first push, although the
        // dictionary's has already reached 2.
        QCOMPARE(db().snippetSyncVersion(), 1);
    }

    // "teh" exists on both sides with different replacements. The local text wins in both lists,
    // the service's row s1 goes to the conflict store, and "kube", which only the service has,
    // simply joins. The user gets one notification.
    void bothSidesChangedKeepsTheServiceRowAsAConflict()
    {
        QVERIFY(db().addDictionary(QStringLiteral("teh"), QStringLiteral("teh!")));
        m_cloud->dictionary.version = 4;
        m_cloud->dictionary.items = {word(QStringLiteral("s1"), QStringLiteral("teh"), QStringLiteral("the")),
            word(QStringLiteral("s2"), QStringLiteral("kube"), QStringLiteral("K8s"))};
        QCOMPARE(dictionaryPass(), 1);
        QCOMPARE(localWords(), QStringList({QStringLiteral("kube=K8s"), QStringLiteral("teh=teh!")}));
        QCOMPARE(wireWords(m_cloud->dictionary.items), localWords());
        const auto conflicts
            = SyncConflictStore::load<SyncService::RemoteItem>(QLatin1String(SyncConflictStore::kDictionaryKey));
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts.first().id, QStringLiteral("s1"));
        QCOMPARE(m_center->requests.size(), 1);
    }

    // The word is added after the push has been sent but before its answer arrives. The pass may
    // then clear only the changes it has sent; setting the count to zero would leave "zed" on this
    // device until some later edit.
    void aWordAddedDuringAPushGoesWithTheNext()
    {
        QVERIFY(db().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
        // The first answer held is that to the GET. It is released and holding is switched on
        // again without a return to the event loop in between, so the answer to the PUT that
        // follows is held too.
        m_service->holdResponses();
        int done = 0;
        QCoro::Task<void> pass = countedDictionaryPass(m_base, QStringLiteral("tok"), &done);
        QTRY_COMPARE(m_service->heldCount(), 1);
        m_service->releaseHeld();
        m_service->holdResponses();
        QTRY_COMPARE(m_service->count("PUT", QStringLiteral("/v1/sync/dictionary")), 1);
        QVERIFY(db().addDictionary(QStringLiteral("zed"), QStringLiteral("Zed")));
        m_service->releaseHeld();
        QTRY_COMPARE(done, 1);
        runTask(std::move(pass));
        QCOMPARE(wireWords(m_cloud->dictionary.items), QStringList {QStringLiteral("teh=the")});
        QVERIFY(db().localChanges(LocalDatabase::RuleList::dictionary) > 0);

        QCOMPARE(dictionaryPass(), 0);
        QCOMPARE(
            wireWords(m_cloud->dictionary.items), QStringList({QStringLiteral("teh=the"), QStringLiteral("zed=Zed")}));
        QCOMPARE(db().localChanges(LocalDatabase::RuleList::dictionary), 0);
    }

    void conflictsAreListedAndCleared_data()
    {
        QTest::addColumn<QJsonValue>("conflicts");
        QTest::addColumn<int>("listed");
        const QJsonArray three {word(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("A")),
            word(QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("B")),
            word(QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("C"))};
        QTest::newRow("three") << QJsonValue(three) << 3;
        // An undefined value is left out when put into a QJsonObject, while a null one is written
        // as null. Either counts as no conflicts.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        QTest::newRow("empty") << QJsonValue(QJsonArray()) << 0;
    }

    void conflictsAreListedAndCleared()
    {
        QFETCH(QJsonValue, conflicts);
        QFETCH(int, listed);
        const QString key = QLatin1String(SyncConflictStore::kDictionaryKey);
        QList<SyncService::RemoteItem> older;
        // Five differs from both expected counts, so neither keeping the old rows nor adding to
        // them could pass: 5 + 3 is 8, not 3.
        for (int i = 0; i < 5; ++i)
            older.append({QString::number(i), QStringLiteral("w"), QStringLiteral("W"), QString()});
        SyncConflictStore::save(key, older);
        int posts = 0;
        QObject context;
        // Observed only after save() above, so that posts counts what the pass does. One post is
        // expected even when the new list is empty, because the five old conflicts are gone by
        // then.
        NotificationCenter::shared().observe(QLatin1String(SyncConflictStore::kChangedNotification), &context,
            [&posts](const QVariantMap &) { ++posts; });
        QVERIFY(db().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
        m_cloud->dictionary.conflicts = conflicts;

        QCOMPARE(dictionaryPass(), listed);
        QCOMPARE(SyncConflictStore::load<SyncService::RemoteItem>(key).size(), listed);
        QCOMPARE(posts, 1);
        // Clearing old conflicts is announced inside the app but not to the user: a user
        // notification needs at least one conflict.
        QCOMPARE(m_center->requests.size(), listed > 0 ? 1 : 0);
        if (listed > 0) {
            QCOMPARE(m_center->requests.first().identifier, QLatin1String(SyncService::kConflictNotificationId));
            QVERIFY(m_center->requests.first().body.contains(QString::number(listed)));
        }
        QCOMPARE(db().syncVersion(), 1);
    }

    void aRefusedOrUnreadableAnswerChangesNothing_data()
    {
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<QByteArray>("putBody");
        QTest::addColumn<QByteArray>("getBody");
        QTest::addColumn<bool>("throws");
        QTest::newRow("409") << 409 << QByteArray() << QByteArray() << false;
        // The status is 200, but without a version there is nothing to store as the new cursor, so
        // the push counts as refused.
        QTest::newRow("push answer without version")
            << 200 << QByteArray("{\"conflicts\":[]}") << QByteArray() << false;
        // A list that cannot be read ends the pass with an exception, whereas a refused push
        // returns 0. Taking it for an empty list would hide words the service still has.
        QTest::newRow("list without items") << 200 << QByteArray() << QByteArray("{\"version\":3}") << true;
        QTest::newRow("list not JSON") << 200 << QByteArray() << QByteArray("<html>") << true;
    }

    void aRefusedOrUnreadableAnswerChangesNothing()
    {
        QFETCH(int, putStatus);
        QFETCH(QByteArray, putBody);
        QFETCH(QByteArray, getBody);
        QFETCH(bool, throws);
        const QString key = QLatin1String(SyncConflictStore::kDictionaryKey);
        // A conflict stored earlier has to survive, since a failed pass brings no new list to put
        // in its place.
        SyncConflictStore::save(key,
            QList<SyncService::RemoteItem> {
                {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("X"), QString()}});
        QVERIFY(db().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
        m_cloud->dictionary.putStatus = putStatus;
        if (!putBody.isEmpty())
            m_cloud->dictionary.putBody = putBody;
        if (!getBody.isEmpty())
            m_cloud->dictionary.getBody = getBody;

        bool thrown = false;
        try {
            QCOMPARE(dictionaryPass(), 0);
        } catch (const std::exception &) {
            thrown = true;
        }
        QCOMPARE(thrown, throws);
        QCOMPARE(db().syncVersion(), 0);
        QCOMPARE(db().localChanges(LocalDatabase::RuleList::dictionary), 1);
        QCOMPARE(localWords(), QStringList {QStringLiteral("teh=the")});
        QCOMPARE(SyncConflictStore::load<SyncService::RemoteItem>(key).size(), 1);
        QVERIFY(m_center->requests.isEmpty());
    }

    // A base that is no address ends the pass with 0 before a request is made, a path the service
    // does not know ends it with 0 after the GET, and a service that is gone makes it throw. In
    // all three cases the change stays counted for a later pass.
    void noServiceOrNoAddressIsNotASync()
    {
        QVERIFY(db().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
        QCOMPARE(runTask(SyncService::syncDictionary(QStringLiteral("not an address"), QStringLiteral("tok"))), 0);
        QVERIFY(m_service->requests().isEmpty());
        // The path is appended as it is: a base ending in "/" asks for "//sync/...".
        QCOMPARE(runTask(SyncService::syncDictionary(m_base + QLatin1Char('/'), QStringLiteral("tok"))), 0);
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(m_service->requests().first().path, QStringLiteral("/v1//sync/dictionary"));
        const QString base = m_base;
        m_cloud.reset();
        m_service.reset();
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(SyncService::syncDictionary(base, QStringLiteral("tok"))));
        QCOMPARE(db().localChanges(LocalDatabase::RuleList::dictionary), 1);
    }

    // Follows three passes through two limits: at most 50 rows go up in one push, and 100 rows are
    // kept here. The 80 own rows and the 20 newest of the service's 300 fill those 100.
    void historyMergesUploadsAndKeepsTheNewest()
    {
        // 80 dictations of this device, the newest ones, none uploaded.
        for (int i = 0; i < 80; ++i)
            db().insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"),
                QStringLiteral("mine %1").arg(i));
        // The service holds 300 older rows of another device.
        m_cloud->history.version = 4;
        m_cloud->history.items
            = historyItems(300, QStringLiteral("other_"), QDateTime::currentDateTimeUtc().addDays(-2));

        historyPass();
        QList<test::RecordedRequest> puts = m_service->requests("PUT", QStringLiteral("/v1/sync/history"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().jsonBody()[QStringLiteral("base_version")].toInteger(), 4);
        const QJsonArray sent = puts.first().jsonBody()[QStringLiteral("items")].toArray();
        QCOMPARE(sent.size(), 50);
        // Newest first: the rows sent are "mine 79" down to "mine 30", which leaves 30 for the
        // next pass.
        QCOMPARE(sent.first()[QStringLiteral("polished_text")].toString(), QStringLiteral("mine 79"));
        QCOMPARE(db().historyCloudVersion(), 5);
        QList<HistoryEntry> rows = db().recentHistory(1000);
        QCOMPARE(rows.size(), 100);
        int mine = 0;
        for (const HistoryEntry &row : rows)
            mine += row.polishedText.startsWith(QStringLiteral("mine")) ? 1 : 0;
        QCOMPARE(mine, 80);
        // The list follows insertion, not created_at. The 20 rows from the service were written
        // after the dictations and so stand at 0 to 19, although they are two days older; the
        // newest dictation follows at 20.
        QCOMPARE(rows.at(20).polishedText, QStringLiteral("mine 79"));
        QCOMPARE(rows.at(20).cloudId, QStringLiteral("hist_mac_") + QString::number(rows.at(20).id));
        QCOMPARE(db().unsyncedHistory(100).size(), 30);

        // The next pass sends the other 30 and inserts no row: the service's rows it lacks are
        // older than every row it keeps.
        const qint64 newestId = rows.first().id;
        historyPass();
        puts = m_service->requests("PUT", QStringLiteral("/v1/sync/history"));
        QCOMPARE(puts.size(), 2);
        QCOMPARE(puts.last().jsonBody()[QStringLiteral("items")].toArray().size(), 30);
        rows = db().recentHistory(1000);
        QCOMPARE(rows.size(), 100);
        // The same newest id shows that no row was deleted and inserted again, which the count of
        // 100 alone would not tell.
        QCOMPARE(rows.first().id, newestId);
        QVERIFY(db().unsyncedHistory(100).isEmpty());

        // Newer rows of the service do go in, in place of the oldest.
        m_cloud->history.items = historyItems(3, QStringLiteral("new_"), QDateTime::currentDateTimeUtc().addDays(1));
        historyPass();
        rows = db().recentHistory(1000);
        QCOMPARE(rows.size(), 100);
        // new_0 is the newest by date, but new_2 was inserted last and so comes first.
        QCOMPARE(rows.first().cloudId, QStringLiteral("new_2"));
        QStringList others;
        for (const HistoryEntry &row : rows) {
            if (row.cloudId.value_or(QString()).startsWith(QStringLiteral("other_")))
                others.append(*row.cloudId);
        }
        QCOMPARE(others.size(), 17);
        // Trimming goes by age: of other_0 to other_19 the three oldest, 17 to 19, made room for
        // the three new rows.
        QVERIFY(others.contains(QStringLiteral("other_16")) && !others.contains(QStringLiteral("other_17")));
        QCOMPARE(m_service->count("PUT", QStringLiteral("/v1/sync/history")), 2);
    }

    // A push can fail by its status or by an answer of 200 without a version. Either way the row
    // stays unsynced and is sent again, rather than being marked as held by a service that may not
    // have it.
    void historyPushRefusedKeepsTheRowsToSend()
    {
        db().insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("a"));
        m_cloud->history.version = 2;
        m_cloud->history.putStatus = 409;
        historyPass();
        // The version that came with the list is stored even though the push after it was refused.
        QCOMPARE(db().historyCloudVersion(), 2);
        QCOMPARE(db().unsyncedHistory(10).size(), 1);
        m_cloud->history.putStatus = 200;
        m_cloud->history.putBody = QByteArray("{}");
        historyPass();
        QCOMPARE(db().unsyncedHistory(10).size(), 1);
    }

    // Dictionary passes run one after another, and calls that come in while one is running share a
    // single follow-up. Here three calls cost two GETs: one for the first pass, one for the second
    // and third together.
    void onePassAtATime()
    {
        QVERIFY(db().addDictionary(QStringLiteral("teh"), QStringLiteral("the")));
        m_service->holdResponses();
        int done = 0;
        QCoro::Task<void> first = countedDictionaryPass(m_base, QStringLiteral("tok"), &done);
        QTRY_COMPARE(m_service->heldCount(), 1);
        // Both arrive during the first pass: they share the one pass queued after it.
        QCoro::Task<void> second = countedDictionaryPass(m_base, QStringLiteral("tok"), &done);
        QCoro::Task<void> third = countedDictionaryPass(m_base, QStringLiteral("tok2"), &done);
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/sync/dictionary")), 1);
        m_service->releaseHeld();
        QTRY_COMPARE(done, 3);
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/sync/dictionary")), 2);
        // The queued pass ran with the latest caller's token.
        QCOMPARE(m_service->requests("GET", QStringLiteral("/v1/sync/dictionary")).last().header("authorization"),
            QByteArray("Bearer tok2"));
        runTask(std::move(first));
        runTask(std::move(second));
        runTask(std::move(third));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
