/*
 * Checks how sync conflicts are kept in UserDefaults: typed lists saved, loaded and cleared by
 * key, and note conflicts taken out of a stored JSON array by id. The tests that touch the store
 * create a TempHome before their first use of UserDefaults::shared(), then count the posts of the
 * changed notification beside the stored result. The last test leaves the store alone and pins the
 * id prefixes and JSON keys of the records.
 */
#include <QtTest>

#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "storage/HistoryEntry.h"
#include "storage/SyncConflictStore.h"
#include "storage/SyncRecords.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

// A function whose name ends in _data fills the table for the slot of the same name, which then
// runs once for each row.
class TestSyncConflictStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedConflictsLoadClearAndAnnounce()
    {
        test::TempHome home;
        int posts = 0;
        QObject context;
        // The observer is registered before the first save, so the count covers each change. Its
        // lambda refers to posts, which is declared before context and so is destroyed after it.
        NotificationCenter::shared().observe(QLatin1String(SyncConflictStore::kChangedNotification), &context,
            [&posts](const QVariantMap &) { ++posts; });
        const QString dictionaryKey = QLatin1String(SyncConflictStore::kDictionaryKey);
        const QString snippetsKey = QLatin1String(SyncConflictStore::kSnippetsKey);
        QVERIFY(SyncConflictStore::load<SyncService::RemoteItem>(dictionaryKey).isEmpty());

        const QList<SyncService::RemoteItem> items {{QStringLiteral("dict_1"), QStringLiteral("teh"),
            QStringLiteral("the"), QStringLiteral("2025-01-15T10:20:30Z")}};
        SyncConflictStore::save(dictionaryKey, items);
        const QList<SyncService::RemoteSnippet> snippets {
            {QStringLiteral("snip_4"), QStringLiteral("sig"), QStringLiteral("Regards"), QStringLiteral("")}};
        SyncConflictStore::save(snippetsKey, snippets);
        // The test runs no event loop between the saves and this check, so each post has to reach
        // the observer before save returns.
        QCOMPARE(posts, 2);
        QCOMPARE(SyncConflictStore::load<SyncService::RemoteItem>(dictionaryKey), items);
        QCOMPARE(SyncConflictStore::load<SyncService::RemoteSnippet>(snippetsKey), snippets);

        SyncConflictStore::clearDictionary();
        // Looks for the key itself, because load would give an empty list for a stored empty array
        // too.
        QVERIFY(!UserDefaults::shared().contains(dictionaryKey));
        QCOMPARE(SyncConflictStore::load<SyncService::RemoteSnippet>(snippetsKey).size(), 1);
        SyncConflictStore::clearSnippets();
        QVERIFY(SyncConflictStore::load<SyncService::RemoteSnippet>(snippetsKey).isEmpty());
        QCOMPARE(posts, 4);
    }

    void unreadableStoredDataLoadsEmpty_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("not json") << QVariant(QByteArray("{oops"));
        QTest::newRow("object, not array") << QVariant(QByteArray(R"({"id":"dict_1"})"));
        // The first record is complete and the second lacks two keys: one bad record empties the
        // whole list, with no partial result.
        QTest::newRow("a record lacks a key") << QVariant(
            QByteArray(R"([{"id":"a","word":"w","replacement":"r","updated_at":""},{"id":"b","word":"w"}])"));
        QTest::newRow("text form") << QVariant(QStringLiteral("[1, 2]"));
    }

    void unreadableStoredDataLoadsEmpty()
    {
        QFETCH(QVariant, stored);
        test::TempHome home;
        // The value goes straight into the defaults, past save, which takes typed records and
        // could not produce these rows.
        UserDefaults::shared().setValue(QLatin1String(SyncConflictStore::kDictionaryKey), stored);
        QVERIFY(SyncConflictStore::load<SyncService::RemoteItem>(QLatin1String(SyncConflictStore::kDictionaryKey))
                    .isEmpty());
    }

    void removeNoteConflict_data()
    {
        // The stored value (none: no key), the id removed, what is stored after (none: no key).
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("noteID");
        QTest::addColumn<QVariant>("after");

        QTest::newRow("every entry with the id goes")
            << QVariant(QByteArray(R"([{"id":"a","title":"1"},{"id":"b"},{"id":"a","title":"2"}])"))
            << QStringLiteral("a") << QVariant(QByteArray(R"([{"id":"b"}])"));
        // Removing the only entry must delete the key, not leave "[]" behind.
        QTest::newRow("the last entry takes the key with it")
            << QVariant(QByteArray(R"([{"id":"a"}])")) << QStringLiteral("a") << QVariant();
        // The spaces inside the brackets matter: bytes are compared, so parsing the list and
        // writing it back compactly would fail this row.
        QTest::newRow("an id not in the list leaves it as it was")
            << QVariant(QByteArray(R"([ {"id":"a"}, {"id":"b"} ])")) << QStringLiteral("c")
            << QVariant(QByteArray(R"([ {"id":"a"}, {"id":"b"} ])"));
        QTest::newRow("ids compared exactly") << QVariant(QByteArray(R"([{"id":"A"}])")) << QStringLiteral("a")
                                              << QVariant(QByteArray(R"([{"id":"A"}])"));
        // The number 5 is no object and has no id, yet it must survive the removal in its place.
        QTest::newRow("other entries stay, readable or not")
            << QVariant(QByteArray(R"([{"id":"a"},{"id":"b","pinned":"x"},5])")) << QStringLiteral("a")
            << QVariant(QByteArray(R"([{"id":"b","pinned":"x"},5])"));
        QTest::newRow("no list") << QVariant() << QStringLiteral("a") << QVariant();
        // Data that cannot be parsed is kept byte for byte, not dropped.
        QTest::newRow("a stored value that is no list stays")
            << QVariant(QByteArray("{oops")) << QStringLiteral("a") << QVariant(QByteArray("{oops"));
    }

    void removeNoteConflict()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, noteID);
        QFETCH(QVariant, after);
        test::TempHome home;
        const QString key = QLatin1String(SyncConflictStore::kNotesKey);
        QCOMPARE(key, QStringLiteral("murmela.sync.conflicts.notes"));
        // Written before the observer is registered, so only the removal can add to posts.
        if (stored.isValid())
            UserDefaults::shared().setValue(key, stored);
        int posts = 0;
        QObject context;
        NotificationCenter::shared().observe(
            QLatin1String(SyncConflictStore::kChangedNotification), &context, [&posts](const QVariantMap &userInfo) {
                // A failing QVERIFY returns from the lambda only, so ++posts is skipped and the
                // count below fails too.
                QVERIFY(userInfo.isEmpty());
                ++posts;
            });

        SyncConflictStore::removeNoteConflict(noteID);

        // One post is expected in each row, even where the id is absent and nothing stored
        // changes.
        QCOMPARE(posts, 1);
        QCOMPARE(UserDefaults::shared().contains(key), after.isValid());
        if (after.isValid())
            QCOMPARE(UserDefaults::shared().value(key).toByteArray(), after.toByteArray());
    }

    void recordsUseTheWireKeys()
    {
        QCOMPARE(SyncService::historyCloudId(42), QStringLiteral("hist_mac_42"));
        QCOMPARE(SyncService::insightCloudId(7), QStringLiteral("ins_mac_7"));
        QCOMPARE(SyncService::dictionaryItemId(3), QStringLiteral("dict_3"));
        QCOMPARE(SyncService::snippetItemId(12), QStringLiteral("snip_12"));

        // Text that does not parse becomes an empty object, so the failure is left to show in the
        // decoding check below.
        const auto item = json::decode<SyncService::RemoteHistoryItem>(
            json::parseObject(R"({"id":"hist_ios_9","created_at":"","engine":"cloud","app_name":"Mail",)"
                              R"("raw_text":"r","polished_text":"p"})")
                .value_or(QJsonObject()));
        QVERIFY(item);
        QCOMPARE(item->id, QStringLiteral("hist_ios_9"));
        QCOMPARE(item->app_name, QStringLiteral("Mail"));
        QCOMPARE(item->polished_text, QStringLiteral("p"));

        // One minute past midnight UTC on 1 January 2001 must encode as 60.0, so created_at counts
        // seconds from the start of 2001. Counted from 1970 it would be 978307260.
        HistoryEntry entry {7, QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC), QStringLiteral("local"),
            QStringLiteral("Kate"), QStringLiteral("r"), QStringLiteral("p"), std::nullopt};
        QJsonObject object = json::encode(entry);
        // An unset cloudId leaves its key out of the object altogether.
        QVERIFY(!object.contains(QStringLiteral("cloud_id")));
        QCOMPARE(object.value(QStringLiteral("created_at")).toDouble(), 60.0);
        entry.cloudId = QStringLiteral("hist_mac_7");
        object = json::encode(entry);
        QCOMPARE(object.value(QStringLiteral("cloud_id")).toString(), QStringLiteral("hist_mac_7"));
        QCOMPARE(json::decode<HistoryEntry>(object)->cloudId, entry.cloudId);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSyncConflictStore)
#include "tst_syncconflictstore.moc"
