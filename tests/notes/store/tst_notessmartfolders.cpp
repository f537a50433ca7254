/*
 * Checks tag folders stored in user defaults, the raw names of smart collections, the carrying
 * over of open checklist lines, and database start-up. Qt Test runs the private slots in
 * declaration order and repeats a slot for each row of its matching _data function. The folder and
 * start-up cases each create their own temporary home, while the other two work on values built in
 * memory.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "notes/database/NotesDatabaseStartup.h"
#include "notes/records/NotesSmartCollection.h"
#include "notes/store/NotesTagSmartFolderStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// The title derives from the id, so a note with id "old" is expected to show up later as "Title
// old".
NoteItem noteUpdated(const QString &id, const QDateTime &updatedAt, const NoteChecklist &checklist)
{
    NoteItem note;
    note.id = id;
    note.title = QStringLiteral("Title ") + id;
    note.updatedAt = updatedAt;
    note.checklist = checklist;
    return note;
}

} // namespace

class TestNotesSmartFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedFoldersOrTheSeededOne_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: nothing stored
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("slug"); // of the first folder

        QTest::newRow("nothing stored") << QByteArray() << QStringList {QStringLiteral("#работа")} << "работа";
        QTest::newRow("not JSON") << QByteArray("{oops") << QStringList {QStringLiteral("#работа")} << "работа";
        // The second entry lacks an id and a tagSlug. The valid folder "A" is dropped with it, so
        // decoding is all or nothing and the seeded folder takes over.
        QTest::newRow("one bad folder spoils the list")
            << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"A","tagSlug":"a"},{"name":"B"}])")
            << QStringList {QStringLiteral("#работа")} << "работа";
        QTest::newRow("stored list") << QByteArray(
            R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Work","tagSlug":"work"}])")
                                     << QStringList {QStringLiteral("Work")} << "work";
    }

    void storedFoldersOrTheSeededOne()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, names);
        QFETCH(QString, slug);
        // Declared first, so it is destroyed last, after the store and the defaults that it
        // outlives.
        test::TempHome home;
        QCOMPARE(NotesTagSmartFolderStore::key(), QStringLiteral("notes.tagSmartFolders.v1"));
        UserDefaults defaults;
        // The key is left unset for the empty row, which keeps "absent" distinct from "present but
        // unreadable".
        if (!stored.isEmpty())
            defaults.setValue(NotesTagSmartFolderStore::key(), stored);
        NotesTagSmartFolderStore store(&defaults);
        QStringList shown;
        for (const NotesTagSmartFolder &folder : store.items())
            shown.append(folder.name);
        QCOMPARE(shown, names);
        // What is shown is what is stored.
        const auto reread
            = NotesTagSmartFolderStore::decode(defaults.value(NotesTagSmartFolderStore::key()).toByteArray());
        // QVERIFY returns from the slot on failure, so the dereference below only happens with a
        // decoded list. In the fallback rows this also proves that the seeded folder was written
        // back to the defaults.
        QVERIFY(reread);
        QCOMPARE(*reread, store.items());
        QCOMPARE(store.items().first().tagSlug, slug);
    }

    void smartCollectionsByRawValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("known");

        QTest::newRow("pinned") << "pinned" << true;
        QTest::newRow("trash") << "recentlyDeleted" << true;
        // Matching is case-sensitive.
        QTest::newRow("other case") << "Pinned" << false;
        QTest::newRow("unknown") << "starred" << false;
    }

    void smartCollectionsByRawValue()
    {
        QFETCH(QString, raw);
        QFETCH(bool, known);
        const auto collection = fromRaw<NotesSmartCollection>(raw);
        QCOMPARE(collection.has_value(), known);
        // Unknown names have no title to compare. For a known one the key is the prefix plus the
        // raw value, such as "notes.smart.recentlyDeleted".
        if (collection)
            QCOMPARE(NotesSmartCollections::titleKey(*collection), QStringLiteral("notes.smart.") + raw);
    }

    void carryOverTakesOpenLinesOfEarlierNotes()
    {
        const QDate day(2026, 5, 10);
        // One second before the day starts, the latest whole second that still counts as earlier.
        // The note stamped exactly at the start of the day belongs to that day and is left out.
        const QDateTime before = day.startOfDay().addSecs(-1);
        NoteChecklist many;
        for (int i = 0; i < 14; ++i)
            many.append({QStringLiteral("m%1").arg(i), QStringLiteral("task %1").arg(i), false, std::nullopt});
        const QList<NoteItem> notes {
            noteUpdated(QStringLiteral("today"), day.startOfDay(),
                {{QStringLiteral("t"), QStringLiteral("changed today"), false, std::nullopt}}),
            noteUpdated(QStringLiteral("old"), before,
                {{QStringLiteral("c"), QStringLiteral("done"), true, std::nullopt},
                    {QStringLiteral("b"), QStringLiteral(" \t"), false, std::nullopt},
                    {QStringLiteral("o"), QStringLiteral(" open "), false, std::nullopt}}),
            noteUpdated(QStringLiteral("many"), before, many),
        };
        const auto items = NotesJournalCarryOver::openTasks(notes, day);
        // Of the "old" note only "o" qualifies, as "c" is done and "b" is blank. With the 14 lines
        // of "many" that makes 15 candidates, cut to 12.
        QCOMPARE(items.size(), 12);
        // The id joins note id and line id, and the text keeps its surrounding spaces: trimming
        // decides only whether a line is blank.
        QCOMPARE(items.first(),
            (NotesJournalCarryOver::PreviewItem {
                QStringLiteral("old-o"), QStringLiteral("Title old"), QStringLiteral(" open ")}));
        // One place goes to "old-o", leaving eleven for m0 to m10.
        QCOMPARE(items.last().id, QStringLiteral("many-m10"));
    }

    // Start-up opens the store at once and leaves the indexes to the gate's thread, started once
    // the first window is up.
    void startupOpensTheStoreAndMaintainsItOffTheCaller()
    {
        test::TempHome home;
        // The shared database is process-wide, so the earlier one is kept here and put back at the
        // end.
        auto previous = NotesDatabase::replaceShared(nullptr);
        NotesDatabaseStartup startup;
        QVERIFY(startup.openNotesDatabase());
        NotesDatabase &db = NotesDatabase::shared();
        QVERIFY(db.isAvailable());
        // Must be checked before maintenance starts, since afterwards the other thread could
        // finish at any moment.
        QVERIFY(!db.isFullTextReady());
        StartupMigration::startDeferredMaintenance();
        // Polls with a timeout, because the index is built on another thread.
        QTRY_VERIFY(db.isFullTextReady());
        // The system folders, the preset folders and the voice slots are there before any window.
        QCOMPARE(db.folders().size(), 4);
        QCOMPARE(db.voiceDestinations().size(), 3);
        NotesDatabase::replaceShared(std::move(previous));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSmartFolders)
#include "tst_notessmartfolders.moc"
