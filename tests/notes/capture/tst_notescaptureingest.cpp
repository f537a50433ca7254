/*
 * Runs typed, dictated and appended captures through NotesCaptureIngest on a real database file
 * and checks where each text ends up: in a note, in the outbox, in the pending file or nowhere.
 * Writes are refused table by table through a second connection, so each step of that fallback can
 * be reached on its own. The replay tests then lift the refusals and drain the outbox, checking
 * order, failure counts, the last-edited note and the deferred change announcement. The last tests
 * end one run and start the next on the same home, where the start-up migration has to pick up
 * what was left. The last-edited note, the shared database and the shared draft controller outlive
 * a single call, so the order of set-up and teardown matters throughout.
 */
#include <QtTest>

#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigStore.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/capture/NotesCaptureStartup.h"
#include "notes/capture/NotesPendingCaptures.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/store/NotesDraftFile.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "startup/StartupMigration.h"
#include "storage/LocalDatabase.h"
#include "support/TestMain.h"
#include "notes/NotesCaptureTestSupport.h"

using namespace murmela;
using test::NotesFixture;
using test::PostedNames;

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kWork = QString::fromLatin1(NotesDatabase::kWorkFolderID);
const QString kPersonal = QString::fromLatin1(NotesDatabase::kPersonalFolderID);
const QString kChanged = QString::fromLatin1(NotesOutbox::kChangedNotification);
const QString kDidChange = QStringLiteral("murmela.notesDidChange");

// Selects the ingest method that capture() calls, so that one table can drive all three.
enum class Capture { typed, dictated, append };

// What the database takes when the capture comes.
enum class Store {
    // Notes and the outbox.
    everything,
    // No note is written or changed; the outbox still takes its rows.
    outboxOnly,
    // Neither notes nor the outbox (a repair holds the file): the pending file takes the text.
    noDatabase,
    // Nor the pending file.
    nothing,
};

// Each level of Store refuses what the level before it refuses and one thing more. The refusals
// have to live in the file and not in the connection, because raw is closed on return, before the
// ingest makes its attempt.
void refuse(Store store)
{
    test::RawDb raw(NotesFixture::path());
    if (store == Store::everything)
        return;
    // Two refusals are needed: a new note inserts a row, while an append to an existing note
    // updates one. A QVERIFY that fails in this helper returns from the helper only; the test is
    // marked as failed but its caller goes on.
    QVERIFY(test::refuseWrites(raw, "notes"));
    QVERIFY(test::refuseWrites(raw, "notes", "UPDATE"));
    if (store == Store::noDatabase || store == Store::nothing)
        QVERIFY(test::refuseWrites(raw, "notes_outbox"));
    // A folder where the file would be: no file can be renamed over it.
    if (store == Store::nothing)
        QVERIFY(QDir().mkpath(NotesPendingCaptures::path()));
}

// The folder is dropped for an append, which goes to the last edited note; the table passes Work
// to all kinds and so also shows that an append does not land there.
NotesCaptureSaveResult capture(NotesCaptureIngest &ingest, Capture kind, const QString &text, const QString &folder)
{
    switch (kind) {
    case Capture::typed:
        return ingest.saveTextCapture(text, folder);
    case Capture::dictated:
        return ingest.saveVoiceCapture(text, folder);
    case Capture::append:
        return ingest.appendToLast(text);
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can point out a kind added later.
    return NotesCaptureSaveResult::failed();
}

// Gives each entry as one string with its columns joined by a bar and NULL written as <null>. A
// fresh typed capture for Work reads saveText|text|folder id|0|<null>: no attempts yet and no
// error. Entries of the same time fall back to rowid, the order of insertion.
QStringList outboxRows(NotesFixture &f)
{
    return f.raw().rows(QStringLiteral("SELECT kind, text, folder_id, attempts, last_error FROM notes_outbox ORDER BY "
                                       "created_at, rowid"));
}

// Spreads the entries over distinct seconds in the order they were made, so that the replay's
// order is fixed.
void spreadOutboxTimes(NotesFixture &f)
{
    // Rowid 1 becomes 08:15:01 and rowid 2 becomes 08:15:02. The two digits make the order of the
    // text the order of time, and the result is a valid time up to rowid 59.
    QVERIFY(f.raw().exec("UPDATE notes_outbox SET created_at = '2026-03-01T08:15:' || printf('%02d', rowid) || 'Z';"));
}

// The start-up migration of the next launch on the files of the current home; the shared stores
// of the test come back when it ends.
struct NextLaunch
{
    // Takes the shared notes database away first and keeps it in previous, so the migration cannot
    // work on the one the test already had open.
    NextLaunch()
        : previous(NotesDatabase::replaceShared(nullptr))
    {
        // The local database and the guard are process-wide as well; clearing them gives the
        // migration the state of a fresh process.
        LocalDatabase::replaceShared(nullptr);
        MurmelaResilienceGuard::resetForTesting();
        StartupMigration::setNotesStartup(std::make_shared<NotesCaptureStartup>());
    }
    ~NextLaunch()
    {
        // Undoes the constructor. Whatever the launch opened as shared is replaced here, so a
        // reference from NotesDatabase::shared() must not be used after this object is gone.
        StartupMigration::setNotesStartup(nullptr);
        LocalDatabase::replaceShared(nullptr);
        MurmelaResilienceGuard::resetForTesting();
        NotesDatabase::replaceShared(std::move(previous));
    }
    // True when the migration went through.
    bool run() { return !StartupMigration::run(config).has_value(); }

    // Owns the database that was shared before the launch, or is null if there was none.
    std::unique_ptr<NotesDatabase> previous;
    ConfigStore config;
};

} // namespace

// QFETCH and addColumn carry values in a QVariant, which needs these types registered. The macro
// has to stand at global scope, outside the unnamed namespace that holds the enums.
Q_DECLARE_METATYPE(Capture)
Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(NotesCaptureSaveResult::Kind)

class TestNotesCaptureIngest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row sets up a store and an optional last edited note, makes one capture and names the
    // expected result, the note and the outbox rows. An empty note column means that no note may
    // come back.
    void captures_data()
    {
        QTest::addColumn<Capture>("kind");
        QTest::addColumn<Store>("store");
        QTest::addColumn<bool>("lastNote");
        QTest::addColumn<QString>("text");
        QTest::addColumn<NotesCaptureSaveResult::Kind>("result");
        // "<folder>|<title>|<body>" of the note the result names.
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("outbox");

        using Kind = NotesCaptureSaveResult::Kind;
        // White space around the text is cut and the line break inside it stays: the body becomes
        // "Buy milk\nand bread" and its first line, "Buy milk", the title.
        const QString text = QStringLiteral("  \nBuy milk\nand bread \n");
        QTest::newRow("typed: a new note in the folder")
            << Capture::typed << Store::everything << true << text << Kind::saved
            << QStringLiteral("%1|Buy milk|Buy milk\nand bread").arg(kWork) << QStringList();
        QTest::newRow("dictated: a new note in the folder")
            << Capture::dictated << Store::everything << true << text << Kind::saved
            << QStringLiteral("%1|Buy milk|Buy milk\nand bread").arg(kWork) << QStringList();
        // The text goes after "eggs" with an empty line between, and the note keeps its title and
        // its folder, Personal.
        QTest::newRow("append: to the last edited note")
            << Capture::append << Store::everything << true << text << Kind::saved
            << QStringLiteral("%1|Shopping|eggs\n\nBuy milk\nand bread").arg(kPersonal) << QStringList();
        QTest::newRow("append with no note: a new one in the Inbox")
            << Capture::append << Store::everything << false << text << Kind::saved
            << QStringLiteral("%1|Buy milk|Buy milk\nand bread").arg(kInbox) << QStringList();
        QTest::newRow("typed, blank") << Capture::typed << Store::everything << true << QStringLiteral(" \n ")
                                      << Kind::failed << QString() << QStringList();
        // Notes are refused here but the outbox is open, so a blank text that got past the check
        // would show up as a queued row.
        QTest::newRow("append, blank") << Capture::append << Store::outboxOnly << true << QStringLiteral("\t")
                                       << Kind::failed << QString() << QStringList();
        QTest::newRow("typed, notes refused: queued with its folder")
            << Capture::typed << Store::outboxOnly << true << text << Kind::queued << QString()
            << QStringList {QStringLiteral("saveText|Buy milk\nand bread|%1|0|<null>").arg(kWork)};
        QTest::newRow("dictated, notes refused: queued with its folder")
            << Capture::dictated << Store::outboxOnly << true << text << Kind::queued << QString()
            << QStringList {QStringLiteral("voiceCapture|Buy milk\nand bread|%1|0|<null>").arg(kWork)};
        // No folder and no target are stored; the replay looks up the last edited note when it
        // runs.
        QTest::newRow("append, notes refused: queued without a folder")
            << Capture::append << Store::outboxOnly << true << text << Kind::queued << QString()
            << QStringList {QStringLiteral("appendToLast|Buy milk\nand bread|<null>|0|<null>")};
        QTest::newRow("append with no note, notes refused")
            << Capture::append << Store::outboxOnly << false << text << Kind::queued << QString()
            << QStringList {QStringLiteral("appendToLast|Buy milk\nand bread|<null>|0|<null>")};
        // The result is queued as for the outbox, though the outbox stays empty. captures() tells
        // the two apart by the pending file, which must hold one entry here.
        QTest::newRow("typed, the database takes nothing: kept outside it")
            << Capture::typed << Store::noDatabase << true << text << Kind::queued << QString() << QStringList();
        QTest::newRow("append, the database takes nothing: kept outside it")
            << Capture::append << Store::noDatabase << true << text << Kind::queued << QString() << QStringList();
        // notStored differs from the failed of a blank text: here a real text is about to be lost,
        // so the result must carry an error message.
        QTest::newRow("typed, nothing taken")
            << Capture::typed << Store::nothing << true << text << Kind::notStored << QString() << QStringList();
        QTest::newRow("dictated, nothing taken")
            << Capture::dictated << Store::nothing << true << text << Kind::notStored << QString() << QStringList();
        QTest::newRow("append, nothing taken")
            << Capture::append << Store::nothing << true << text << Kind::notStored << QString() << QStringList();
    }

    void captures()
    {
        QFETCH(Capture, kind);
        QFETCH(Store, store);
        QFETCH(bool, lastNote);
        QFETCH(QString, text);
        QFETCH(NotesCaptureSaveResult::Kind, result);
        QFETCH(QString, note);
        QFETCH(QStringList, outbox);

        NotesFixture f;
        // Stays empty when the row wants no last note, and is compared at the end with what the
        // last-edited store holds.
        std::optional<QString> lastEdited;
        if (lastNote) {
            lastEdited = f.note(QStringLiteral("Shopping"), QStringLiteral("eggs"), kPersonal).id;
            NotesLastEditedStore::setNoteID(lastEdited);
        }
        // Counted after the seed note is made, and before the refusals, which would have stopped
        // that note from being written.
        const qint64 notesBefore = f.raw().scalar("SELECT count(*) FROM notes");
        refuse(store);
        NotesCaptureIngest ingest(*f.db);
        // Created last, so that nothing from the set-up is counted.
        PostedNames posted;

        const NotesCaptureSaveResult saved = capture(ingest, kind, text, kWork);
        QCOMPARE(saved.kind, result);
        QCOMPARE(outboxRows(f), outbox);
        // One notification for each outbox row, so none when the text was saved, rejected or put
        // into the pending file.
        QCOMPARE(posted.count(NotesOutbox::kChangedNotification), outbox.size());
        // With Store::nothing a folder stands at this path, and list() has to answer with an empty
        // list.
        const QList<NotesPendingCapture> pending = NotesPendingCaptures::list();
        QCOMPARE(pending.size(), store == Store::noDatabase ? 1 : 0);
        if (!pending.isEmpty())
            QCOMPARE(pending.front().text, QStringLiteral("Buy milk\nand bread"));
        // The ingest leaves the announcement of notes to its callers.
        QCOMPARE(posted.count("murmela.notesDidChange"), 0);
        QCOMPARE(bool(saved.note), result == NotesCaptureSaveResult::Kind::saved);
        QCOMPARE(saved.errorMessage.isEmpty(), result != NotesCaptureSaveResult::Kind::notStored);
        if (saved.note) {
            QCOMPARE(QStringList({saved.note->folderID, saved.note->title, saved.note->body}).join(u'|'), note);
            // The returned note must equal the stored one in full, so callers can use it without
            // reading it again.
            QCOMPARE(f.db->note(saved.note->id), saved.note);
        } else {
            QCOMPARE(f.raw().scalar("SELECT count(*) FROM notes"), notesBefore);
        }
        // A new capture leaves the last-edited note to its caller; an append records its target.
        const bool appended = kind == Capture::append && saved.note;
        // An append to Shopping leaves the id as it was set up, since Shopping is its target. An
        // append that found no note leaves the store empty, although it made a note in the Inbox.
        QCOMPARE(NotesLastEditedStore::noteID(), appended && lastNote ? std::optional(saved.note->id) : lastEdited);
        // Holds for the refused captures too: what the user wrote must not reach the log through
        // an error message.
        QVERIFY(!test::readLog().contains(QStringLiteral("Buy milk")));
    }

    // The folder a voice note started for a slot lands in.
    void voiceNoteGoesToTheSlotsFolder_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("folder");

        // The test sets slot 5 only. Slots 1 and 3 have their folders in a fresh database, and
        // slot 6 has none and falls back to the Inbox.
        QTest::newRow("slot 1: the Inbox") << 1 << kInbox;
        QTest::newRow("slot 3: Work") << 3 << kWork;
        QTest::newRow("slot 5: the user's folder") << 5 << QStringLiteral("0192aaaa-0000-7000-8000-0000000000de");
        QTest::newRow("slot 6: no destination, the Inbox") << 6 << kInbox;
    }

    void voiceNoteGoesToTheSlotsFolder()
    {
        QFETCH(int, slot);
        QFETCH(QString, folder);

        NotesFixture f;
        // The destination need not be a folder the store knows.
        QVERIFY(f.db->setVoiceDestination(
            5, QStringLiteral("Ideas"), QStringLiteral("0192aaaa-0000-7000-8000-0000000000de")));
        NotesCaptureIngest ingest(*f.db);
        QCOMPARE(ingest.folderIDForVoiceSlot(slot), folder);
        const NotesCaptureSaveResult saved
            = ingest.saveVoiceCapture(QStringLiteral("Idea for the garden"), ingest.folderIDForVoiceSlot(slot));
        // Has to pass before the next line reads saved.note, which is set only for a saved
        // capture; a failed QCOMPARE leaves the test here.
        QCOMPARE(saved.kind, NotesCaptureSaveResult::Kind::saved);
        QCOMPARE(f.db->note(saved.note->id)->folderID, folder);
    }

    // Captures the database refused are written later, oldest first, as the captures they were.
    void replayWritesTheQueuedCapturesOldestFirst()
    {
        NotesFixture f;
        NotesCaptureIngest ingest(*f.db);
        // Kept open for the whole test, because the refusals are lifted through it further down.
        test::RawDb raw(NotesFixture::path());
        QVERIFY(test::refuseWrites(raw, "notes"));
        QVERIFY(test::refuseWrites(raw, "notes", "UPDATE"));
        QCOMPARE(
            ingest.saveVoiceCapture(QStringLiteral(" Call Anna "), kWork).kind, NotesCaptureSaveResult::Kind::queued);
        QCOMPARE(ingest.appendToLast(QStringLiteral("about the trip")).kind, NotesCaptureSaveResult::Kind::queued);
        // Put straight into the outbox without a folder, so that the replay has to choose one; the
        // Inbox is expected.
        QVERIFY(NotesOutbox(*f.db).enqueue(NotesOutboxKind::saveText, QStringLiteral("Typed, no folder")));
        // The append has to follow the voice note directly. If the three shared one time, the note
        // it joins would hang on how the replay breaks the tie.
        spreadOutboxTimes(f);
        // Still refused: nothing is written, each entry counts one failure and stays.
        QCOMPARE(ingest.drainOutbox(), 0);
        // In SQL a NULL joined to a string gives NULL, so this also shows that each entry has its
        // error recorded.
        QCOMPARE(f.raw().column(QStringLiteral("SELECT attempts || ' ' || last_error FROM notes_outbox")),
            QStringList(3, QStringLiteral("1 sqlite save failed")));

        QVERIFY(test::allowWrites(raw, "notes"));
        // The append in the replay updates the note that the voice entry has just inserted, so
        // allowing inserts alone would leave it queued.
        QVERIFY(test::allowWrites(raw, "notes", "UPDATE"));
        PostedNames posted;
        QCOMPARE(ingest.drainOutbox(), 3);
        QCOMPARE(NotesOutbox(*f.db).pendingCount(), 0);
        QCOMPARE(posted.count(NotesOutbox::kChangedNotification), 3);
        // Announced once, and only after the replay has returned.
        QCOMPARE(posted.count("murmela.notesDidChange"), 0);
        // The announcement comes through the event loop, which QTRY_COMPARE keeps turning while it
        // waits.
        QTRY_COMPARE(posted.count("murmela.notesDidChange"), 1);
        // One announcement stands for three writes, so it names no single note.
        QCOMPARE(posted.changedNotes, QStringList {QString()});

        // Three entries give two notes, since the append made none. Sorting by id stands for the
        // order of writing here.
        const QStringList notes = f.raw().rows(QStringLiteral("SELECT folder_id, title, body FROM notes ORDER BY id"));
        // The append goes to the note written just before it: the replay makes each note it writes
        // the last edited one.
        QCOMPARE(notes,
            QStringList({QStringLiteral("%1|Call Anna|Call Anna\n\nabout the trip").arg(kWork),
                QStringLiteral("%1|Typed, no folder|Typed, no folder").arg(kInbox)}));
        const QString last
            = f.raw().column(QStringLiteral("SELECT id FROM notes WHERE folder_id = '%1'").arg(kInbox)).value(0);
        QCOMPARE(NotesLastEditedStore::noteID(), std::optional(last));
        const QString logged = test::readLog();
        // One log line for each entry, not for each note: three lines for two notes, with the id
        // of the typed note in just one of them.
        QCOMPARE(logged.count(QStringLiteral("Notes outbox drained \u2192 note ")), 3);
        QCOMPARE(logged.count(QStringLiteral("Notes outbox drained \u2192 note ") + last), 1);
        QVERIFY(!logged.contains(QStringLiteral("Call Anna")));
    }

    // One entry that keeps failing holds up none of the others and, from its seventh refusal on,
    // waits listed as failed: never dropped.
    void replayGoesOnPastAFailingEntry()
    {
        NotesFixture f;
        const QString refused = QStringLiteral("0192aaaa-0000-7000-8000-0000000000ba");
        // The trigger refuses one folder only, so the failure belongs to the entry and not to the
        // store; the retry test below covers the opposite case.
        QVERIFY(
            f.raw().exec(QStringLiteral("CREATE TRIGGER refuse_folder BEFORE INSERT ON notes WHEN NEW.folder_id = '%1' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                             .arg(refused)));
        NotesOutbox outbox(*f.db);
        QVERIFY(outbox.enqueue(NotesOutboxKind::voiceCapture, QStringLiteral("first"), kWork));
        // Placed between two entries that can be written, so the drain has to go on after a
        // failure.
        const QString failing = *outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("second"), refused);
        QVERIFY(outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("third"), kPersonal));
        spreadOutboxTimes(f);
        NotesCaptureIngest ingest(*f.db);
        PostedNames posted;

        // The result counts the entries written, not those tried.
        QCOMPARE(ingest.drainOutbox(), 2);
        QCOMPARE(outboxRows(f), QStringList {QStringLiteral("saveText|second|%1|1|sqlite save failed").arg(refused)});
        QCOMPARE(f.raw().column(QStringLiteral("SELECT body FROM notes ORDER BY id")),
            QStringList({QStringLiteral("first"), QStringLiteral("third")}));
        QTRY_COMPARE(posted.count("murmela.notesDidChange"), 1);

        // The first drain left attempts at 1; these five bring it to 6, one short of the seventh
        // refusal that lists the entry as failed.
        for (int drain = 2; drain <= 6; ++drain)
            QCOMPARE(ingest.drainOutbox(), 0);
        QCOMPARE(outboxRows(f), QStringList {QStringLiteral("saveText|second|%1|6|sqlite save failed").arg(refused)});
        QVERIFY(outbox.failedEntries().isEmpty());
        // The seventh and eighth refusals. The count reaches 8, so an entry listed as failed is
        // still tried at each drain.
        QCOMPARE(ingest.drainOutbox(), 0);
        QCOMPARE(ingest.drainOutbox(), 0);
        QCOMPARE(outboxRows(f), QStringList {QStringLiteral("saveText|second|%1|8|sqlite save failed").arg(refused)});
        QCOMPARE(outbox.failedEntries().size(), 1);
        QCOMPARE(outbox.failedEntries().first().id, failing);
        // Lets a deferred announcement arrive before the count is checked. It must stay at 1,
        // because the seven later drains wrote nothing.
        QCoreApplication::processEvents();
        QCOMPARE(posted.count("murmela.notesDidChange"), 1);
    }

    // Retry pressed again and again while the store cannot take the note (locked by another
    // connection, or its full-text index damaged): the refusals are the store's, so nothing is
    // counted against the capture, and it is written once the store is whole again.
    void retriesAgainstAStoreThatTakesNoNoteKeepTheCapture_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("append");
        QTest::newRow("locked, voice note") << QStringLiteral("locked") << false;
        QTest::newRow("locked, append") << QStringLiteral("locked") << true;
        QTest::newRow("index damaged, voice note") << QStringLiteral("damaged") << false;
        QTest::newRow("index damaged, append") << QStringLiteral("damaged") << true;
    }
    void retriesAgainstAStoreThatTakesNoNoteKeepTheCapture()
    {
        QFETCH(QString, store);
        QFETCH(bool, append);
        NotesFixture f;
        // Gives the full-text index some content before it is damaged.
        f.note(QStringLiteral("Earlier"), QStringLiteral("a note the index holds"));
        NotesOutbox outbox(*f.db);
        QVERIFY(append ? outbox.enqueue(NotesOutboxKind::appendToLast, QStringLiteral("Call the dentist"))
                       : outbox.enqueue(NotesOutboxKind::voiceCapture, QStringLiteral("Call the dentist"), kWork));
        // The timeout is in milliseconds: a write that meets the lock gives up almost at once, so
        // eight presses do not slow the test.
        QVERIFY(f.db->exec("PRAGMA busy_timeout = 1;"));
        NotesCaptureIngest ingest(*f.db);
        // The lock has to be held by another connection, as a connection is not blocked by its own
        // transaction.
        test::RawDb holder(NotesFixture::path());
        if (store == u"locked")
            QVERIFY(holder.exec("BEGIN EXCLUSIVE;"));
        else
            QVERIFY(holder.exec("CREATE TABLE kept_structure AS SELECT * FROM notes_fts_data WHERE id = 10; "
                                "DELETE FROM notes_fts_data WHERE id = 10;"));
        // Eight presses are more than the seven counted refusals that list an entry as failed, so
        // a wrong count would show both in attempts and in failedEntries().
        for (int press = 0; press < 8; ++press)
            QCOMPARE(ingest.drainOutbox(), 0);
        QCOMPARE(f.raw().column(QStringLiteral("SELECT attempts || '|' || text FROM notes_outbox")),
            QStringList {QStringLiteral("0|Call the dentist")});
        QVERIFY(outbox.failedEntries().isEmpty());

        if (store == u"locked") {
            QVERIFY(holder.exec("ROLLBACK;"));
        } else {
            // Puts back the row that was copied aside before its deletion, which makes the index
            // whole again without a rebuild.
            QVERIFY(holder.exec("INSERT INTO notes_fts_data SELECT * FROM kept_structure;"));
        }
        PostedNames posted;
        QCOMPARE(ingest.drainOutbox(), 1);
        QCOMPARE(outbox.pendingCount(), 0);
        QTRY_COMPARE(posted.count("murmela.notesDidChange"), 1);
        // Exactly one hit: the note can be found by search, and the eight refused presses left no
        // duplicates.
        QCOMPARE(f.ids(f.db->notes(test::searchFor(QStringLiteral("dentist")))).size(), 1);
    }

    void replayOfAnEmptyOutboxDoesNothing()
    {
        NotesFixture f;
        // No note has this id; it is a marker that a drain without entries must leave alone.
        NotesLastEditedStore::setNoteID(QStringLiteral("kept"));
        PostedNames posted;
        QCOMPARE(NotesCaptureIngest(*f.db).drainOutbox(), 0);
        // Without this turn of the event loop a deferred announcement would go unnoticed.
        QCoreApplication::processEvents();
        QVERIFY(posted.names.isEmpty());
        QCOMPARE(NotesLastEditedStore::noteID(), std::optional(QStringLiteral("kept")));
    }

    // What waited at the end of one run is written at the next launch, once both databases
    // opened.
    void launchReplaysTheOutbox()
    {
        test::TempHome home;
        {
            // The inner scope is the first run: its database closes before the next launch opens
            // the same file.
            NotesDatabase db;
            QVERIFY(
                NotesOutbox(db).enqueue(NotesOutboxKind::voiceCapture, QStringLiteral("Left from last time"), kWork));
        }
        NextLaunch launch;
        QVERIFY(launch.run());
        // The database that the launch itself opened, valid while launch lives.
        NotesDatabase &db = NotesDatabase::shared();
        QCOMPARE(NotesOutbox(db).pendingCount(), 0);
        // The replay records the note it writes as the last edited one, which is how the test
        // finds it.
        const auto written = db.note(*NotesLastEditedStore::noteID());
        QVERIFY(written);
        QCOMPARE(written->folderID, kWork);
        QCOMPARE(written->body, QStringLiteral("Left from last time"));
        QCOMPARE(test::readLog().count(QStringLiteral("Notes reliability: drained 1 outbox capture(s)")), 1);
    }

    // An edit whose save the store refused at quit is not lost with the process: it waits in a
    // private file beside the database, and the next launch saves it.
    void aDraftTheQuitCouldNotSaveIsSavedAtTheNextLaunch()
    {
        test::TempHome home;
        // Asked for after the temporary home is set up, so that the path lies inside it.
        const QString file = NotesDraftFile::path();
        const QString typed = QStringLiteral("call on Monday at 9, ask about the crown");
        QString id;
        {
            NotesDatabase db;
            const NoteItem stored = *db.createNote(kWork, QStringLiteral("Dentist"), QStringLiteral("call on Monday"));
            id = stored.id;
            test::RawDb raw(NotesFixture::path());
            // Only updates are refused: the note already exists, and it is the edit that must fail
            // to save.
            QVERIFY(test::refuseWrites(raw, "notes", "UPDATE"));
            DirtyStateRegistry registry;
            NavigationOrchestrator orchestrator(registry);
            // Connects the shared draft controller to the flush at quit; without this step
            // flushAllDraftsOnTerminate() would not reach the draft.
            NotesDraftController::installQuitFlushStep(orchestrator);
            NotesDraftController &controller = NotesDraftController::shared();
            // The save function holds db by reference, so the controller must let go of it before
            // this scope ends.
            controller.bind(stored, [&db](const NoteItem &note) { return db.updateNote(note); });
            NoteItem edited = stored;
            edited.body = typed;
            controller.updateDraft(edited);

            orchestrator.flushAllDraftsOnTerminate();
            // The old body shows that the save was really refused, so the file is the only place
            // that holds the edit.
            QCOMPARE(db.note(id)->body, QStringLiteral("call on Monday"));
            QVERIFY(QFileInfo::exists(file));
            // The permission bits of everyone but the owner; none of them may be set on the file.
            constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            QCOMPARE(QFileInfo(file).permissions() & others, QFileDevice::Permissions());
            QCOMPARE(NotesDraftFile::read(file).size(), 1);
            QCOMPARE(NotesDraftFile::read(file).first().body, typed);
            QVERIFY(!test::readLog().contains(typed));
            // The process ends here; the shared controller forgets it all.
            controller.bind(NoteItem(), nullptr);
            QVERIFY(controller.unbind());
            // The refusal is stored in the file and would otherwise stop the next launch from
            // saving the draft too.
            QVERIFY(test::allowWrites(raw, "notes", "UPDATE"));
        }

        NextLaunch launch;
        QVERIFY(launch.run());
        QCOMPARE(NotesDatabase::shared().note(id)->body, typed);
        // Once saved, the draft must be gone from the disk, or the launch after this one would
        // find it again.
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(test::readLog().count(QStringLiteral("Notes: saved 1 of 1 draft(s) left unsaved at quit")), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesCaptureIngest)
#include "tst_notescaptureingest.moc"
