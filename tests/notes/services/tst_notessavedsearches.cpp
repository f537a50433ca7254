/*
 * Checks how NotesSavedSearchStore trims, keeps and reloads saved searches. Each test writes
 * through a store or puts raw bytes under its key, then builds another store over the defaults to
 * see what was really persisted. The stored form is a JSON array that loads either completely or
 * not at all.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "notes/services/NotesSavedSearchStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::NotesSavedSearch;
using murmela::NotesSavedSearchStore;
using murmela::UserDefaults;

class TestNotesSavedSearches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The new home has to exist before a test creates its UserDefaults: blankQueryWritesNothing()
    // expects the key to be absent, whatever earlier tests stored.
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void addsTrimmedAndKeepsOrderAcrossLaunches()
    {
        {
            // The inner block ends the life of the first defaults and store, so everything checked
            // after it comes from what was persisted, as after a restart.
            UserDefaults defaults;
            NotesSavedSearchStore store(&defaults);
            QSignalSpy changed(&store, &NotesSavedSearchStore::itemsChanged);
            // A name that is blank after trimming is replaced by the trimmed query, so this record
            // is named "#work".
            store.add(QStringLiteral("  \n"), QStringLiteral("  #work  "));
            store.add(QStringLiteral(" Milk "), QStringLiteral("milk"));
            store.add(QStringLiteral(" Milk "), QStringLiteral("milk"));
            // One signal for each add(), including the repeated search.
            QCOMPARE(changed.size(), 3);
            QCOMPARE(store.items().size(), 3);
            QCOMPARE(store.items().at(0).name, QStringLiteral("#work"));
            QCOMPARE(store.items().at(0).query, QStringLiteral("#work"));
            QCOMPARE(store.items().at(1).name, QStringLiteral("Milk"));
            // No duplicate check: the same search twice is two records.
            QVERIFY(store.items().at(1).id != store.items().at(2).id);
        }
        UserDefaults next;
        // Upper-case canonical ids on disk.
        QVERIFY(
            next.value(NotesSavedSearchStore::key())
                .toByteArray()
                .contains(
                    NotesSavedSearchStore(&next).items().at(0).id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
        NotesSavedSearchStore reread(&next);
        QCOMPARE(reread.items().size(), 3);
        QCOMPARE(reread.items().at(0).query, QStringLiteral("#work"));
        QCOMPARE(reread.items().at(2).name, QStringLiteral("Milk"));

        // The sidebar removes by id and persists.
        QList<NotesSavedSearch> items = reread.items();
        const QUuid gone = items.at(1).id;
        // Removal goes by id, so of the two identical "Milk" records only the one at index 1
        // disappears. The list is a copy; the store does not change until setItems().
        items.removeIf([&](const NotesSavedSearch &search) { return search.id == gone; });
        reread.setItems(items);
        // Replacing the list and saving it are two calls here. The comparison below reads through
        // a new store, so it covers the saved data and not just the list in memory.
        reread.persist();
        QCOMPARE(NotesSavedSearchStore(&next).items(), items);
    }

    // The query alone decides: a usable name does not rescue a blank query. The key must stay
    // absent, so not even an empty list may be written.
    void blankQueryWritesNothing()
    {
        UserDefaults defaults;
        NotesSavedSearchStore store(&defaults);
        store.add(QStringLiteral("Name"), QString());
        store.add(QStringLiteral("Name"), QStringLiteral(" \t\n "));
        QVERIFY(store.items().isEmpty());
        QVERIFY(!defaults.contains(NotesSavedSearchStore::key()));
    }

    void storedValues_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("not JSON") << QByteArray("[{") << 0;
        QTest::newRow("not an array") << QByteArray(R"({"id":"x"})") << 0;
        // The first element is complete, yet the count is 0: a single bad element discards the
        // whole list instead of being skipped.
        QTest::newRow("an element lacks its query")
            << QByteArray(R"([{"id":"6F1C1E0A-3C2B-4F8E-9D3A-1B2C3D4E5F60","name":"a","query":"a"},)"
                          R"({"id":"6F1C1E0A-3C2B-4F8E-9D3A-1B2C3D4E5F61","name":"b"}])")
            << 0;
        // Ids are written in upper case but read in either case, and an unknown field such as
        // "extra" does not make the element invalid.
        QTest::newRow("lower-case id") << QByteArray(R"([{"id":"6f1c1e0a-3c2b-4f8e-9d3a-1b2c3d4e5f60","name":"a",)"
                                                     R"("query":"a","extra":1}])")
                                       << 1;
    }

    // What does not decode loads as nothing and stays stored until the next write replaces it.
    void storedValues()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, count);
        UserDefaults defaults;
        defaults.setValue(NotesSavedSearchStore::key(), stored);
        NotesSavedSearchStore store(&defaults);
        QCOMPARE(store.items().size(), count);
        // Loading must not write back, so even undecodable bytes are still there unchanged after
        // the store was built.
        QCOMPARE(defaults.value(NotesSavedSearchStore::key()).toByteArray(), stored);
        store.add(QString(), QStringLiteral("new"));
        // An undecodable value counts as an empty list and ends with 0 + 1 = 1 record; the
        // lower-case row keeps its record and ends with 2.
        QCOMPARE(NotesSavedSearchStore(&defaults).items().size(), count + 1);
    }

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSavedSearches)
#include "tst_notessavedsearches.moc"
