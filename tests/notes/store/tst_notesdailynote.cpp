/*
 * Tests the note of the day and the carrying of earlier checklist lines into it. The open tests
 * run NotesDailyNoteService::open() against a fixture database and a NotesStore, then compare the
 * returned note, the store's selection, the announcements and the key bound in the database. A key
 * joins the local date and the zone, so one instant can stand for several daily notes. The
 * carry-forward tests need no database: they change a plain NoteItem and pass it to a save
 * callback.
 */
#include <QtTest>

#include "notes/store/NotesDailyNote.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesStore.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using murmela::test::runTask;
using test::NotesFixture;

namespace {

const QString kDailyInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QTimeZone kBerlin("Europe/Berlin");
const QTimeZone kNewYork("America/New_York");
// In December this is 13:00 in Berlin and 07:00 in New York, the same date in both, so tests using
// it differ by zone name and not by day.
const QDateTime kNoonUTC(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);

// A store with nothing beyond the database: no service is reached by these tests.
NotesStore::Services quietServices(QStringList *announced)
{
    NotesStore::Services services;
    // The callback keeps the bare pointer, so the list has to outlive the store; the tests declare
    // it first. Null means nobody listens, and an announcement without an id is noted as an empty
    // string.
    services.postNotesChanged = [announced](const std::optional<QString> &id) {
        if (announced)
            announced->append(id.value_or(QString()));
    };
    services.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
    services.refreshSyncStatus = [] {};
    return services;
}

QStringList checklistTexts(const NoteItem &note)
{
    QStringList texts;
    // A ticked line is marked, so a carried line that arrived already checked would not match the
    // expected plain text.
    for (const NoteChecklistItem &line : note.checklist)
        texts.append(line.text + (line.checked ? QStringLiteral(" [x]") : QString()));
    return texts;
}

// The first field is made from the raw text, so "  Pay rent " and "Pay rent" differ there; only
// their trimmed texts show them to be the same.
QList<NotesJournalCarryOver::PreviewItem> previews(const QStringList &texts)
{
    QList<NotesJournalCarryOver::PreviewItem> items;
    for (const QString &text : texts)
        items.append({QStringLiteral("n-") + text, QStringLiteral("Earlier"), text});
    return items;
}

// Counts notes in whatever folder, the Archive included, but not those in the trash.
int liveNotes(NotesDatabase &db)
{
    return int(db.notes(NotesDatabase::ListFilter {}).size());
}

} // namespace

class TestNotesDailyNote : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyNamesTheDayOfTheZone_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("key");
        // Half past eleven at night in UTC is 00:30 on the 18th in Berlin and 18:30 on the 17th in
        // New York, which gives the two keys below.
        const QDateTime lateUTC(QDate(2026, 12, 17), QTime(23, 30), Qt::UTC);
        QTest::newRow("utc") << lateUTC << QTimeZone::utc() << QStringLiteral("2026-12-17@UTC");
        QTest::newRow("next day east") << lateUTC << kBerlin << QStringLiteral("2026-12-18@Europe/Berlin");
        QTest::newRow("same day west") << lateUTC << kNewYork << QStringLiteral("2026-12-17@America/New_York");
        // The year is padded to four digits.
        QTest::newRow("early year") << QDateTime(QDate(987, 3, 4), QTime(12, 0), Qt::UTC) << QTimeZone::utc()
                                    << QStringLiteral("0987-03-04@UTC");
        // An invalid date yields an empty key, which bindDailyNote() refuses, as a later test
        // shows.
        QTest::newRow("no date") << QDateTime() << kBerlin << QString();
    }
    void keyNamesTheDayOfTheZone()
    {
        QFETCH(QDateTime, date);
        QFETCH(QTimeZone, zone);
        QFETCH(QString, key);
        QCOMPARE(NotesDailyNoteKey::make(date, zone), key);
    }

    // The day is a Thursday, and the usual long format of both locales starts with the weekday and
    // a comma; both have to go, while the locale's own order of day and month stays.
    void titleIsTheLongDateWithoutWeekday_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << QStringLiteral("en_US") << QStringLiteral("December 17, 2026");
        QTest::newRow("de") << QStringLiteral("de_DE") << QStringLiteral("17. Dezember 2026");
    }
    void titleIsTheLongDateWithoutWeekday()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QCOMPARE(NotesDailyNoteService::title(QDate(2026, 12, 17), QLocale(locale)), title);
    }

    void openCreatesTheDayOnceAndFindsItAgain()
    {
        NotesFixture fixture;
        QStringList announced;
        NotesStore store(*fixture.db, quietServices(&announced));
        // With the Archive selected, a note that lands in the Inbox shows that the folder does not
        // follow the selection.
        store.selectFolder(QString::fromLatin1(NotesDatabase::kArchiveID));

        // The locale is given so that the title does not depend on the machine running the test.
        const auto created = runTask(
            NotesDailyNoteService::open(kNoonUTC, store, *fixture.db, kBerlin, QLocale(QStringLiteral("en_US"))));
        QVERIFY(created);
        QCOMPARE(created->folderID, kDailyInbox);
        QCOMPARE(created->title, QStringLiteral("December 17, 2026"));
        QCOMPARE(created->body, QStringLiteral("## Highlights\n\n## Notes\n\n## Next"));
        QCOMPARE(store.selectedNoteID(), created->id);
        QVERIFY(announced.contains(created->id));
        QCOMPARE(fixture.db->dailyNoteID(QStringLiteral("2026-12-17@Europe/Berlin")), created->id);
        // The note ends with the "daily" tag, made for it and anchored to the Inbox.
        const auto stored = fixture.db->note(created->id);
        QVERIFY(stored);
        // Tag ids are made at run time, so the note's tags are compared by slug. The whole list is
        // compared, so a further tag would fail too.
        QStringList slugs;
        for (const NoteTag &tag : fixture.db->tags())
            if (stored->tagIDs.contains(tag.id))
                slugs.append(tag.slug);
        QCOMPARE(slugs, QStringList {QStringLiteral("daily")});

        // Renamed and moved by the user, it is still the day's note; opening selects its folder.
        NoteItem renamed = *stored;
        renamed.title = QStringLiteral("My day");
        renamed.folderID = QString::fromLatin1(NotesDatabase::kArchiveID);
        QVERIFY(fixture.db->updateNote(renamed));
        // Folder and note selection are set away from the daily note, so what is selected
        // afterwards has to come from open().
        store.selectFolder(kDailyInbox);
        store.setSelectedNoteID(std::nullopt);
        announced.clear();
        // An hour later is 14:00 in Berlin, the same day and therefore the same key. The title is
        // expected as renamed, not made again from the date.
        const auto again = runTask(NotesDailyNoteService::open(kNoonUTC.addSecs(3600), store, *fixture.db, kBerlin));
        QVERIFY(again);
        QCOMPARE(again->id, created->id);
        QCOMPARE(again->title, QStringLiteral("My day"));
        QCOMPARE(store.selectedFolderID(), QString::fromLatin1(NotesDatabase::kArchiveID));
        QCOMPARE(store.selectedNoteID(), created->id);
        // Finding a known day changes no note, so nothing may be announced.
        QVERIFY(announced.isEmpty());
        QCOMPARE(liveNotes(*fixture.db), 1);
    }

    // Opening the day returns while the database is busy, a new day and a known one alike; the
    // note is made, tagged, listed and selected once the database answers, and made once.
    void openWaitsOnTheQueueNotTheCaller_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("a new day") << false;
        QTest::newRow("a day opened before") << true;
    }
    void openWaitsOnTheQueueNotTheCaller()
    {
        QFETCH(bool, known);
        NotesFixture fixture;
        QStringList announced;
        NotesStore store(*fixture.db, quietServices(&announced));
        std::optional<NoteItem> before;
        if (known) {
            before = runTask(NotesDailyNoteService::open(kNoonUTC, store, *fixture.db, kBerlin));
            QVERIFY(before);
            // Clears what the first opening left behind; otherwise the checks made while the queue
            // is held would see the old selection and announcement.
            store.setSelectedNoteID(std::nullopt);
            announced.clear();
        }
        // Starts at zero, so acquire() blocks the database's queue until a release. The job shares
        // ownership, so the semaphore lives as long as the job may touch it.
        auto gate = std::make_shared<QSemaphore>(0);
        QCoro::Task<void> holding = MurmelaSQLiteGate::awaitSync([gate] { gate->acquire(); });
        // A failed check returns from the test at once; this guard then frees the queue, which
        // would otherwise stay blocked. Declared after `holding`, it runs before that task is
        // destroyed.
        auto opened = qScopeGuard([&] { gate->release(); });
        QCoro::Task<std::optional<NoteItem>> opening
            = NotesDailyNoteService::open(kNoonUTC, store, *fixture.db, kBerlin);
        // An open() that waited for the database on this thread would hang the test before this
        // line, as the release comes only further down.
        QVERIFY(!opening.isReady());
        QCOMPARE(store.selectedNoteID(), std::nullopt);
        QVERIFY(announced.isEmpty());

        // From here the release is done by hand, and the guard must not add a second one.
        opened.dismiss();
        gate->release();
        murmela::test::runTask(std::move(holding));
        const std::optional<NoteItem> day = runTask(std::move(opening));
        QVERIFY(day);
        if (known)
            QCOMPARE(day->id, before->id);
        QCOMPARE(store.selectedNoteID(), day->id);
        // Only a newly made note is announced; a known day is just selected.
        QCOMPARE(announced.contains(day->id), !known);
        QCOMPARE(liveNotes(*fixture.db), 1);
        const std::optional<NoteItem> stored = fixture.db->note(day->id);
        QVERIFY(stored);
        // Opening a known day must not tag it a second time, nor leave a new one untagged.
        QCOMPARE(stored->tagIDs.size(), 1);
    }

    void aTrashedDailyNoteIsReplacedAndTheKeyRebound()
    {
        NotesFixture fixture;
        NotesStore store(*fixture.db, quietServices(nullptr));
        const auto first = runTask(NotesDailyNoteService::open(kNoonUTC, store, *fixture.db, kBerlin));
        QVERIFY(first);
        QVERIFY(fixture.db->deleteNote(first->id));
        // The key still names the note in the trash, so open() has to check that the note is live
        // and not just that a binding exists.
        const auto second = runTask(NotesDailyNoteService::open(kNoonUTC, store, *fixture.db, kBerlin));
        QVERIFY(second);
        QVERIFY(second->id != first->id);
        QCOMPARE(fixture.db->dailyNoteID(NotesDailyNoteKey::make(kNoonUTC, kBerlin)), second->id);
        QCOMPARE(liveNotes(*fixture.db), 1);
    }

    void eachZoneHasItsOwnDay()
    {
        NotesFixture fixture;
        NotesStore store(*fixture.db, quietServices(nullptr));
        const auto berlin = runTask(NotesDailyNoteService::open(kNoonUTC, store, *fixture.db, kBerlin));
        // Same instant and same date, but the keys end in different zone names, so a second note
        // is made.
        const auto newYork = runTask(NotesDailyNoteService::open(kNoonUTC, store, *fixture.db, kNewYork));
        QVERIFY(berlin && newYork);
        QVERIFY(berlin->id != newYork->id);
        QCOMPARE(liveNotes(*fixture.db), 2);
        // The tag is made once and shared.
        int dailyTags = 0;
        for (const NoteTag &tag : fixture.db->tags())
            dailyTags += tag.slug == QStringLiteral("daily") ? 1 : 0;
        QCOMPARE(dailyTags, 1);
    }

    void bindingMovesANoteToItsNewKey()
    {
        NotesFixture fixture;
        const auto note = fixture.db->createNote(kDailyInbox, QStringLiteral("Day"), QStringLiteral("text"));
        QVERIFY(note);
        QVERIFY(fixture.db->bindDailyNote(QStringLiteral("2026-12-16@UTC"), note->id));
        // A note holds one key at a time: binding it to the 17th also frees the 16th, which then
        // answers nullopt.
        QVERIFY(fixture.db->bindDailyNote(QStringLiteral("2026-12-17@UTC"), note->id));
        QCOMPARE(fixture.db->dailyNoteID(QStringLiteral("2026-12-16@UTC")), std::nullopt);
        QCOMPARE(fixture.db->dailyNoteID(QStringLiteral("2026-12-17@UTC")), note->id);
        QVERIFY(!fixture.db->bindDailyNote(QString(), note->id));
    }

    // "saveAnswer" is what the callback returns, "saveCalled" whether it is expected to run at
    // all, "after" the checklist left in the daily note and "answer" the result of apply().
    void carryForward_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("saveAnswer");
        QTest::addColumn<bool>("saveCalled");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("answer");
        const QStringList existing {QStringLiteral("Call Ana")};
        QTest::newRow("not confirmed") << false << existing << QStringList {QStringLiteral("Pay rent")} << true << false
                                       << existing << false;
        QTest::newRow("nothing chosen") << true << existing << QStringList() << true << false << existing << false;
        // Of five chosen texts two are added: "Pay rent", trimmed, and "Book train". "Call Ana" is
        // already in the note, the second "Pay rent" repeats the first, and the blank one is
        // dropped, which makes three lines with the existing one.
        QTest::newRow("distinct texts once")
            << true << existing
            << QStringList {QStringLiteral("  Pay rent "), QStringLiteral("Call Ana"), QStringLiteral("Pay rent"),
                   QStringLiteral(" \n "), QStringLiteral("Book train")}
            << true << true
            << QStringList {QStringLiteral("Call Ana"), QStringLiteral("Pay rent"), QStringLiteral("Book train")}
            << true;
        // The only text is already there once trimmed, yet the save runs and its answer is passed
        // on.
        QTest::newRow("nothing new still saves")
            << true << existing << QStringList {QStringLiteral(" Call Ana")} << true << true << existing << true;
        // The added line stays in the caller's note after a refused save; only the answer tells
        // that it was not stored.
        QTest::newRow("failed save answers false")
            << true << existing << QStringList {QStringLiteral("Pay rent")} << false << true
            << QStringList {QStringLiteral("Call Ana"), QStringLiteral("Pay rent")} << false;
    }
    void carryForward()
    {
        QFETCH(bool, confirmed);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, chosen);
        QFETCH(bool, saveAnswer);
        QFETCH(bool, saveCalled);
        QFETCH(QStringList, after);
        QFETCH(bool, answer);
        NoteItem daily;
        daily.id = QStringLiteral("daily");
        for (const QString &text : existing)
            daily.checklist.append({QStringLiteral("old-") + text, text, false, std::nullopt});
        std::optional<NoteItem> saved;
        // apply() changes `daily` in place, which is why the checklist is read from it below;
        // `saved` serves only to tell whether the callback ran.
        const bool result
            = NotesCarryForwardService::apply(previews(chosen), daily, confirmed, [&](const NoteItem &note) {
                  saved = note;
                  return saveAnswer;
              });
        QCOMPARE(result, answer);
        QCOMPARE(saved.has_value(), saveCalled);
        QCOMPARE(checklistTexts(daily), after);
        // Carried lines need ids of their own: two lines sharing one would make the set smaller
        // than the checklist. None of them may bring a reminder along.
        QSet<QString> ids;
        for (const NoteChecklistItem &line : daily.checklist) {
            QVERIFY(!line.remindAt);
            ids.insert(line.id);
        }
        QCOMPARE(ids.size(), daily.checklist.size());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesDailyNote)
#include "tst_notesdailynote.moc"
