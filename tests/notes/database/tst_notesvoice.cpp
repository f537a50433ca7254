/*
 * Exercises the voice side of the notes store: the numbered slots that lead to folders, and the
 * ways a spoken text becomes a note or the end of one. The slot cases cover seeding at each open,
 * the label shown per language, and the rules for changing and looking up a slot. The capture
 * cases cover a new note and an append, which goes to the last-edited note if that is still live,
 * else to the most recently updated one, else to a new note in the Inbox. The last-edited id lives
 * in UserDefaults and not in the database, so these cases set and read it separately.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/database/NotesDatabase.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using test::NotesFixture;

namespace {

const QString kVoiceInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kPersonal = QString::fromLatin1(NotesDatabase::kPersonalFolderID);
const QString kWork = QString::fromLatin1(NotesDatabase::kWorkFolderID);

QStringList slotRows(NotesDatabase &db)
{
    // One "slot|label|folder" text per row, so a whole table compares in one step. The label and
    // the folder go in through a single arg() call, so a label that contains a place marker is not
    // filled in a second time.
    QStringList rows;
    for (const NoteVoiceDestination &destination : db.voiceDestinations())
        rows.append(QStringLiteral("%1|%2|%3").arg(destination.slot).arg(destination.label, destination.folderID));
    return rows;
}

// Built from the three ids above, which must stay defined first: globals in one source file are
// initialised in order.
const QStringList kSeededSlots {QStringLiteral("1|Inbox|") + kVoiceInbox, QStringLiteral("2|Personal|") + kPersonal,
    QStringLiteral("3|Work|") + kWork};

// What happens to the store between the first open and the next.
enum class BeforeReopen {
    nothing,
    userMovesSlotOne,
    // The row is deleted, which the store can't tell from a slot that was never seeded.
    seededSlotLost,
    presetFolderTrashed,
    presetFolderRenamed,
};

// How the last-edited id stands before an append.
enum class LastEdited {
    none,
    older,
    // The id still names a row, but one in the trash.
    trashed,
    missing,
};

} // namespace

// Needed to carry the enums in test data columns. The macro specialises a template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(BeforeReopen)
Q_DECLARE_METATYPE(LastEdited)

class TestNotesVoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seedingAtOpen_data()
    {
        QTest::addColumn<BeforeReopen>("change");
        QTest::addColumn<QStringList>("slots");
        QTest::addColumn<QStringList>("presetFolders");

        // The fields follow the SELECT in the test: id, name, icon, sort order, system flag,
        // deletion date. A null column reads as "<null>", so a live folder ends in that.
        const QStringList presets {kPersonal + QStringLiteral("|Personal|person|10|0|<null>"),
            kWork + QStringLiteral("|Work|briefcase|11|0|<null>")};
        QTest::newRow("opened again") << BeforeReopen::nothing << kSeededSlots << presets;
        // Seeding fills in slots that are absent and never overwrites one that is there, so slot 1
        // keeps both its new label and its new folder.
        QTest::newRow("a slot the user changed is kept")
            << BeforeReopen::userMovesSlotOne
            << QStringList {QStringLiteral("1|Ideas|") + kWork, kSeededSlots[1], kSeededSlots[2]} << presets;
        QTest::newRow("a seeded slot whose row is gone comes back")
            << BeforeReopen::seededSlotLost << kSeededSlots << presets;
        // Slot 2 goes on naming the trashed folder: seeding neither revives the folder nor drops
        // the slot.
        QTest::newRow("a trashed preset folder stays trashed")
            << BeforeReopen::presetFolderTrashed << kSeededSlots
            << QStringList {kPersonal + QStringLiteral("|Personal|person|10|0|2026-01-01T00:00:00Z"), presets[1]};
        QTest::newRow("a renamed preset folder keeps its name")
            << BeforeReopen::presetFolderRenamed << kSeededSlots
            << QStringList {presets[0], kWork + QStringLiteral("|Jobs|briefcase|11|0|<null>")};
    }

    void seedingAtOpen()
    {
        QFETCH(BeforeReopen, change);
        QFETCH(QStringList, slots);
        QFETCH(QStringList, presetFolders);

        NotesFixture f;
        const QString presetQuery = QStringLiteral(
            "SELECT id, name, icon, sort_order, is_system, deleted_at FROM note_folders WHERE id IN ('%1', '%2') "
            "ORDER BY sort_order")
                                        .arg(kPersonal, kWork);
        // A fresh store: the three slots and both preset folders, top level, after the Inbox.
        QCOMPARE(slotRows(*f.db), kSeededSlots);
        // Checked before anything is changed, so a difference after the reopen can only come from
        // the change or from the second seeding.
        QCOMPARE(f.raw().rows(presetQuery),
            QStringList({kPersonal + QStringLiteral("|Personal|person|10|0|<null>"),
                kWork + QStringLiteral("|Work|briefcase|11|0|<null>")}));
        QCOMPARE(f.raw().column(QStringLiteral("SELECT count(*) FROM note_folders WHERE parent_id IS NOT NULL")),
            QStringList {QStringLiteral("0")});

        switch (change) {
        case BeforeReopen::nothing:
            break;
        case BeforeReopen::userMovesSlotOne:
            // The only change made through the store's own call; the others write to the tables
            // directly. Even this one must leave no sync mark, as the last check shows.
            QVERIFY(f.db->setVoiceDestination(1, QStringLiteral("Ideas"), kWork));
            break;
        case BeforeReopen::seededSlotLost:
            QVERIFY(f.raw().exec("DELETE FROM note_voice_destinations WHERE slot = 2;"));
            break;
        case BeforeReopen::presetFolderTrashed:
            QVERIFY(f.raw().exec(QStringLiteral("UPDATE note_folders SET deleted_at = '2026-01-01T00:00:00Z' WHERE "
                                                "id = '%1'")
                                     .arg(kPersonal)));
            break;
        case BeforeReopen::presetFolderRenamed:
            QVERIFY(f.raw().exec(QStringLiteral("UPDATE note_folders SET name = 'Jobs' WHERE id = '%1'").arg(kWork)));
            break;
        }
        // Opens the same data again, which is what runs the seeding a second time over the changed
        // rows.
        f.reopen();

        QCOMPARE(slotRows(*f.db), slots);
        QCOMPARE(f.raw().rows(presetQuery), presetFolders);
        // Seeds are the store's own: the next push carries none of them.
        QVERIFY(!f.db->hasSyncDirty());
    }

    void userFoldersComeAfterThePresets()
    {
        NotesFixture f;
        // No parent, so the folder lands on the top level beside the presets.
        const auto folder = f.db->createFolder(QStringLiteral("Projects"), std::nullopt);
        QVERIFY(folder);
        QStringList order;
        for (const NoteFolder &each : f.db->folders())
            order.append(each.name);
        // A new folder goes to the end, behind Archive as well, and not directly after the two
        // presets.
        QCOMPARE(order,
            QStringList({QStringLiteral("Inbox"), QStringLiteral("Personal"), QStringLiteral("Work"),
                QStringLiteral("Archive"), QStringLiteral("Projects")}));
    }

    void displayLabel_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("shown");

        // The stored label stays the English seed; only the shown text is translated.
        QTest::newRow("the seeded Inbox") << 1 << QStringLiteral("Inbox") << kVoiceInbox << QStringLiteral("Eingang");
        QTest::newRow("the seeded Personal")
            << 2 << QStringLiteral("Personal") << kPersonal << QStringLiteral("Persönlich");
        QTest::newRow("the seeded Work") << 3 << QStringLiteral("Work") << kWork << QStringLiteral("Arbeit");
        QTest::newRow("renamed") << 3 << QStringLiteral("Job") << kWork << QStringLiteral("Job");
        // Slot, label and folder must all match the seed to be translated. Here the label still
        // reads Work, but the folder is another, so the text is taken as the user's own.
        QTest::newRow("moved to another folder")
            << 3 << QStringLiteral("Work") << kVoiceInbox << QStringLiteral("Work");
        // Label and folder are those of the seeded Work, yet slot 4 is never seeded, so the label
        // is shown as stored.
        QTest::newRow("the name on another slot") << 4 << QStringLiteral("Work") << kWork << QStringLiteral("Work");
    }

    // What the user named stays as they wrote it; only the untouched seeds follow the language.
    void displayLabel()
    {
        QFETCH(int, slot);
        QFETCH(QString, label);
        QFETCH(QString, folder);
        QFETCH(QString, shown);

        AppLanguageStore::shared().setLanguage(AppLanguage::De, false);
        // Taken while German is set and compared only after English is back: a failing QCOMPARE
        // returns at once and would leave German on for the tests that follow.
        const QString text = NoteVoiceDestination {slot, label, folder}.displayLabel();
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        QCOMPARE(text, shown);
    }

    void setVoiceDestination_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("slots");

        // The test makes no folder with this id. The accepted rows store it all the same.
        const QString other = QStringLiteral("0192aaaa-0000-7000-8000-00000000beef");
        // Slots run from 1 to 8. This row and the next sit just outside, so both ends of the range
        // are covered.
        QTest::newRow("slot 0") << 0 << QStringLiteral("Zero") << other << false << kSeededSlots;
        QTest::newRow("slot 9") << 9 << QStringLiteral("Nine") << other << false << kSeededSlots;
        // The label is judged after trimming, so spaces, tabs and line breaks count as no label
        // and the slot stays unset.
        QTest::newRow("a label of spaces") << 4 << QStringLiteral(" \t\n ") << other << false << kSeededSlots;
        QTest::newRow("slot 8 with the label trimmed")
            << 8 << QStringLiteral("  Journal \n") << other << true
            << (QStringList(kSeededSlots) << QStringLiteral("8|Journal|") + other);
        // Writing to a slot in use replaces its label and folder in place; the table still has
        // three rows.
        QTest::newRow("a seeded slot replaced")
            << 2 << QStringLiteral("Family") << other << true
            << QStringList {kSeededSlots[0], QStringLiteral("2|Family|") + other, kSeededSlots[2]};
        // The folder is the caller's: neither trimmed nor checked against the folders.
        QTest::newRow("a folder id kept as given")
            << 1 << QStringLiteral("Gone") << QStringLiteral(" no such folder ") << true
            << QStringList {QStringLiteral("1|Gone| no such folder "), kSeededSlots[1], kSeededSlots[2]};
    }

    void setVoiceDestination()
    {
        QFETCH(int, slot);
        QFETCH(QString, label);
        QFETCH(QString, folder);
        QFETCH(bool, stored);
        QFETCH(QStringList, slots);

        NotesFixture f;
        QCOMPARE(f.db->setVoiceDestination(slot, label, folder), stored);
        QCOMPARE(slotRows(*f.db), slots);
        // Slots stay on this device: an accepted change marks nothing for sync, and neither does a
        // refused one.
        QVERIFY(!f.db->hasSyncDirty());
    }

    void folderForVoiceSlot_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<std::optional<QString>>("folder");

        QTest::newRow("slot 1: the Inbox") << 1 << std::optional<QString>(kVoiceInbox);
        QTest::newRow("slot 2: Personal") << 2 << std::optional<QString>(kPersonal);
        QTest::newRow("slot 3: Work") << 3 << std::optional<QString>(kWork);
        // A valid slot that nobody has set answers none, the same as a number outside the range;
        // there is no fallback to the Inbox.
        QTest::newRow("slot 4: no row") << 4 << std::optional<QString>();
        QTest::newRow("slot 5: set by the user") << 5 << std::optional<QString>(QStringLiteral("user-folder"));
        QTest::newRow("slot 99: never a slot") << 99 << std::optional<QString>();
    }

    void folderForVoiceSlot()
    {
        QFETCH(int, slot);
        QFETCH(std::optional<QString>, folder);

        NotesFixture f;
        // Set for every row of the data, so the seeded slots are also looked up while a user's
        // slot stands beside them.
        QVERIFY(f.db->setVoiceDestination(5, QStringLiteral("Mine"), QStringLiteral("user-folder")));
        QCOMPARE(f.db->folderIDForVoiceSlot(slot), folder);
    }

    void captureBecomesNote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");

        // Nothing but white space makes no note at all, rather than an empty one.
        QTest::newRow("blank") << QStringLiteral(" \n\t \n") << false << QString() << QString();
        QTest::newRow("one line") << QStringLiteral("Buy milk") << true << QStringLiteral("Buy milk")
                                  << QStringLiteral("Buy milk");
        // Blank lines and spaces around the text are dropped, the line break inside it stays. The
        // title is the first line of what is left, and that line stays in the body too.
        QTest::newRow("leading blank lines")
            << QStringLiteral("\n\n  \n  Call Anna\nabout the trip  \n\n") << true << QStringLiteral("Call Anna")
            << QStringLiteral("Call Anna\nabout the trip");
    }

    void captureBecomesNote()
    {
        QFETCH(QString, text);
        QFETCH(bool, made);
        QFETCH(QString, title);
        QFETCH(QString, body);

        NotesFixture f;
        const auto created = f.db->appendVoiceCapture(text, kWork);
        QCOMPARE(bool(created), made);
        // Counts every row, so a blank capture must not leave even a trashed note behind.
        QCOMPARE(f.raw().scalar("SELECT count(*) FROM notes"), made ? 1 : 0);
        // A captured note has to be synced like any other; a blank text must leave no mark.
        QCOMPARE(f.db->hasSyncDirty(), made);
        // Nothing was created, so created holds no note and must not be dereferenced below.
        if (!made)
            return;
        const auto stored = f.db->note(created->id);
        QVERIFY(stored);
        QCOMPARE(stored->folderID, kWork);
        QCOMPARE(stored->title, title);
        QCOMPARE(stored->body, body);
        QVERIFY(stored->tagIDs.isEmpty());
        // A capture of its own is a new note; the last-edited id is for its callers to set.
        QCOMPARE(NotesLastEditedStore::noteID(), std::nullopt);
    }

    void appendToLastNote_data()
    {
        QTest::addColumn<LastEdited>("lastEdited");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("body");

        // Notes: "old" (the last edited, when one is), "new" (the most recently updated) with
        // the body "Line one".
        QTest::newRow("to the last edited") << LastEdited::older << QStringLiteral("  word \n") << QStringLiteral("old")
                                            << QStringLiteral("Old body  \n\nword");
        // With no id to go by, the note with the latest change is taken. A blank line sets the new
        // text off from the old body.
        QTest::newRow("none edited: the newest note") << LastEdited::none << QStringLiteral("word")
                                                      << QStringLiteral("new") << QStringLiteral("Line one\n\nword");
        QTest::newRow("the last edited trashed: the newest note")
            << LastEdited::trashed << QStringLiteral("word") << QStringLiteral("new")
            << QStringLiteral("Line one\n\nword");
        QTest::newRow("the last edited gone for good: the newest note")
            << LastEdited::missing << QStringLiteral("word") << QStringLiteral("new")
            << QStringLiteral("Line one\n\nword");
    }

    void appendToLastNote()
    {
        QFETCH(LastEdited, lastEdited);
        QFETCH(QString, text);
        QFETCH(QString, target);
        QFETCH(QString, body);

        NotesFixture f;
        QMap<QString, QString> ids;
        ids[QStringLiteral("old")] = f.note(QStringLiteral("Old"), QStringLiteral("Old body  ")).id;
        // Dates the old note back, so "new" is clearly the latest. The old one can then be reached
        // only through the last-edited id.
        f.setColumn(ids[QStringLiteral("old")], QStringLiteral("updated_at"), QStringLiteral("2026-01-01T00:00:00Z"));
        ids[QStringLiteral("new")] = f.note(QStringLiteral("New"), QStringLiteral("Line one")).id;
        switch (lastEdited) {
        case LastEdited::none:
            break;
        case LastEdited::older:
            NotesLastEditedStore::setNoteID(ids[QStringLiteral("old")]);
            break;
        case LastEdited::trashed: {
            // Made after the other two, so it is also the latest change. The append must pass over
            // it twice: as the last-edited note and again in the search for the newest.
            const NoteItem trashed = f.note(QStringLiteral("Trashed"), QStringLiteral("x"));
            QVERIFY(f.db->deleteNote(trashed.id));
            NotesLastEditedStore::setNoteID(trashed.id);
            break;
        }
        case LastEdited::missing:
            // An id that no note in the store has, as is left when a note has been removed for
            // good.
            NotesLastEditedStore::setNoteID(QStringLiteral("01900000-dead-7000-8000-000000000000"));
            break;
        }

        const auto appended = f.db->appendToLastNote(text);
        QVERIFY(appended);
        QCOMPARE(appended->id, ids[target]);
        // Only the added text is trimmed. "Old body  " keeps its two trailing spaces, then come
        // the blank line and "word".
        QCOMPARE(appended->body, body);
        const auto stored = f.db->note(ids[target]);
        QCOMPARE(stored->body, body);
        QCOMPARE(stored->title, target == QLatin1String("old") ? QStringLiteral("Old") : QStringLiteral("New"));
        // The append makes its target the last-edited note, also when the id was unset or stale
        // before, so the next append goes to the same note.
        QCOMPARE(NotesLastEditedStore::noteID(), std::optional<QString>(ids[target]));
        // Both starting notes are live and the trashed one is not counted, so a result of 2 means
        // that no new note was made.
        QCOMPARE(f.raw().scalar("SELECT count(*) FROM notes WHERE deleted_at IS NULL"), 2);
    }

    void appendPicksTheNewestNote_data()
    {
        QTest::addColumn<QString>("firstUpdated");
        QTest::addColumn<bool>("firstPinned");
        QTest::addColumn<QString>("secondUpdated");
        QTest::addColumn<bool>("secondPinned");
        QTest::addColumn<QString>("target");

        const QString early = QStringLiteral("2026-01-01T00:00:00Z");
        const QString late = QStringLiteral("2026-02-01T00:00:00Z");
        // A pinned note heads the list, yet the append goes to the latest change.
        QTest::newRow("newer beats pinned") << early << true << late << false << QStringLiteral("second");
        // The date decides first and the pin only between equal dates.
        QTest::newRow("a tie goes to the pinned note") << late << true << late << false << QStringLiteral("first");
        // The last resort, which keeps the choice definite: with the same date and the same pin,
        // the second note wins by its greater id.
        QTest::newRow("a tie of equals goes to the greater id")
            << late << false << late << false << QStringLiteral("second");
    }

    void appendPicksTheNewestNote()
    {
        QFETCH(QString, firstUpdated);
        QFETCH(bool, firstPinned);
        QFETCH(QString, secondUpdated);
        QFETCH(bool, secondPinned);
        QFETCH(QString, target);

        NotesFixture f;
        // Made one after the other, so the second has the greater id.
        const QString first = f.note(QStringLiteral("First"), QStringLiteral("a")).id;
        const QString second = f.note(QStringLiteral("Second"), QStringLiteral("b")).id;
        // The tie on equal dates rests on this order, so it is checked here instead of being taken
        // for granted.
        QVERIFY(second > first);
        // Written straight to the columns once both notes exist, since creating a note sets its
        // own date.
        f.setColumn(first, QStringLiteral("updated_at"), firstUpdated);
        f.setColumn(first, QStringLiteral("pinned"), firstPinned ? QStringLiteral("1") : QStringLiteral("0"));
        f.setColumn(second, QStringLiteral("updated_at"), secondUpdated);
        f.setColumn(second, QStringLiteral("pinned"), secondPinned ? QStringLiteral("1") : QStringLiteral("0"));

        // No last-edited id is set here, so the order among the notes alone picks the target.
        const auto appended = f.db->appendToLastNote(QStringLiteral("more"));
        QVERIFY(appended);
        QCOMPARE(appended->id, target == QLatin1String("first") ? first : second);
    }

    void appendReplacesABlankBody()
    {
        NotesFixture f;
        // A body of nothing but white space counts as empty: the text replaces it, with no blank
        // line put in front.
        const NoteItem note = f.note(QStringLiteral("Title only"), QStringLiteral("\n \n\t\n"));
        NotesLastEditedStore::setNoteID(note.id);
        const auto appended = f.db->appendToLastNote(QStringLiteral("  word  "));
        QVERIFY(appended);
        QCOMPARE(f.db->note(note.id)->body, QStringLiteral("word"));
        // The title is not made anew from the added text, even though that text is now the whole
        // body.
        QCOMPARE(f.db->note(note.id)->title, QStringLiteral("Title only"));
    }

    void appendOfBlankTextChangesNothing()
    {
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Kept"), QStringLiteral("body"));
        // Creating the note left a mark of its own, which would hide one made by the append.
        QVERIFY(f.raw().exec("DELETE FROM notes_sync_dirty;"));
        QCOMPARE(f.db->appendToLastNote(QStringLiteral(" \n\t")), std::nullopt);
        QCOMPARE(f.db->note(note.id)->body, QStringLiteral("body"));
        QVERIFY(!f.db->hasSyncDirty());
        // The note above would have been the target, so a blank text must be turned away before
        // the last-edited id is written.
        QCOMPARE(NotesLastEditedStore::noteID(), std::nullopt);
    }

    void appendWithNoNotesMakesOneInTheInbox()
    {
        NotesFixture f;
        // With nothing to append to, the text is treated as a capture of its own: trimmed as a
        // whole, with its first line as the title.
        const auto appended = f.db->appendToLastNote(QStringLiteral("\n Shopping list\neggs "));
        QVERIFY(appended);
        const auto stored = f.db->note(appended->id);
        QVERIFY(stored);
        QCOMPARE(stored->folderID, kVoiceInbox);
        QCOMPARE(stored->title, QStringLiteral("Shopping list"));
        QCOMPARE(stored->body, QStringLiteral("Shopping list\neggs"));
        // Unlike an append to an existing note, making a new one leaves the last-edited id unset.
        QCOMPARE(NotesLastEditedStore::noteID(), std::nullopt);
    }

    // A save that fails must not answer the note: the capture would take its text for stored and
    // drop it instead of keeping it for a retry.
    void appendWhoseSaveFailsAnswersNone()
    {
        NotesFixture f;
        const NoteItem note = f.note(QStringLiteral("Target"), QStringLiteral("before"));
        const NoteItem other = f.note(QStringLiteral("Other"), QStringLiteral("x"));
        NotesLastEditedStore::setNoteID(note.id);
        // Set up after both notes exist. Any UPDATE on notes now fails and is undone, so the
        // append finds its target but can't store the result.
        QVERIFY(f.raw().exec(
            "CREATE TRIGGER refuse_note_save BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

        // The other note is no way out: a failed save ends the append with no answer instead of
        // moving on to the next candidate.
        QCOMPARE(f.db->appendToLastNote(QStringLiteral("after")), std::nullopt);
        // Reads the column directly, so the check sees what the table holds and not a note object
        // the append may have changed.
        QCOMPARE(f.raw().column(QStringLiteral("SELECT body FROM notes WHERE id = '%1'").arg(note.id)),
            QStringList {QStringLiteral("before")});
        QCOMPARE(NotesLastEditedStore::noteID(), std::optional<QString>(note.id));
        Q_UNUSED(other);
    }

    void lastEditedStoreKeepsOnlyAnId_data()
    {
        QTest::addColumn<std::optional<QString>>("written");
        QTest::addColumn<std::optional<QString>>("read");

        QTest::newRow("an id") << std::optional<QString>(QStringLiteral("abc"))
                               << std::optional<QString>(QStringLiteral("abc"));
        // An empty text is treated like none, so a reader gets either a real id or nothing and
        // need not test for an empty one.
        QTest::newRow("an empty text removes it") << std::optional<QString>(QString()) << std::optional<QString>();
        QTest::newRow("none removes it") << std::optional<QString>() << std::optional<QString>();
    }

    void lastEditedStoreKeepsOnlyAnId()
    {
        QFETCH(std::optional<QString>, written);
        QFETCH(std::optional<QString>, read);

        test::TempHome home;
        // Puts an id there first, so the two removing rows have something to remove and a write
        // that did nothing would be noticed.
        NotesLastEditedStore::setNoteID(QStringLiteral("earlier"));
        NotesLastEditedStore::setNoteID(written);
        QCOMPARE(NotesLastEditedStore::noteID(), read);
        // The key itself must be gone after a removal, not left behind with an empty value.
        QCOMPARE(UserDefaults::shared().contains(QStringLiteral("murmela.notes.lastEditedID")), bool(read));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesVoice)
#include "tst_notesvoice.moc"
