/*
 * Checks the queue of captures in the notes_outbox table: how entries are stored, listed, counted
 * as failed and removed, and what is logged and announced on the way. Each test opens its own
 * NotesFixture and works with an outbox on that database. Rows are also written and read by plain
 * SQL, so a mistake shared by the outbox's own writing and reading would still show. PostedNames
 * gathers notifications from its creation on, so it is made after any setup whose announcements
 * must not count.
 */
#include <QtTest>

#include "notes/database/NotesDatabase.h"
#include "notes/capture/NotesOutbox.h"
#include "support/TestMain.h"
#include "notes/NotesCaptureTestSupport.h"

using namespace murmela;
using test::NotesFixture;
using test::PostedNames;

namespace {

const QString kFolder = QStringLiteral("0192aaaa-0000-7000-8000-00000000f01d");

// Returns the row as one string, with "|" between the columns and "<null>" for NULL, such as
// "saveText|failing|<null>|6|error 6". An id without a row gives an empty string.
QString rowOf(NotesFixture &f, const QString &id)
{
    const QStringList rows = f.raw().rows(
        QStringLiteral("SELECT kind, text, folder_id, attempts, last_error FROM notes_outbox WHERE id = '%1'").arg(id));
    return rows.isEmpty() ? QString() : rows.first();
}

// Writes past the outbox, so a test can pick the time and use a kind or a time that enqueue() does
// not produce. The attempts and the last error are left to the table's defaults. The text follows
// from the id: "b" gets "text of b".
void insertRow(NotesFixture &f, const QString &id, const QString &kind, const QString &createdAt)
{
    QVERIFY(f.raw().exec(
        QStringLiteral("INSERT INTO notes_outbox (id, kind, text, folder_id, created_at) VALUES ('%1', '%2', 'text "
                       "of %1', NULL, '%3')")
            .arg(id, kind, createdAt)));
}

} // namespace

Q_DECLARE_METATYPE(NotesOutboxKind)

class TestNotesOutbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The row column holds the expected entry in the form of rowOf(). The test also searches the
    // whole log for the text, so a new row needs words that the log does not contain for another
    // reason.
    void enqueueStoresTheTrimmedText_data()
    {
        QTest::addColumn<NotesOutboxKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("folder");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("logLine");

        // The logged length is that of the trimmed text: without the two spaces and the line break
        // 5 letters remain. In the next row the word takes 6 UTF-16 units, as its accent is a unit
        // of its own, and must still log 5.
        QTest::newRow("typed, one accented letter")
            << NotesOutboxKind::saveText << QStringLiteral("  Caf\u00e9s\n") << std::optional(kFolder)
            << QStringLiteral("saveText|Caf\u00e9s|%1|0|<null>").arg(kFolder)
            << QStringLiteral("Notes outbox enqueue (saveText, 5 chars)");
        // What the user sees as one letter counts once, however it is encoded.
        QTest::newRow("typed, a combining accent")
            << NotesOutboxKind::saveText << QStringLiteral("  Cafe\u0301s\n") << std::optional(kFolder)
            << QStringLiteral("saveText|Cafe\u0301s|%1|0|<null>").arg(kFolder)
            << QStringLiteral("Notes outbox enqueue (saveText, 5 chars)");
        QTest::newRow("an append has no folder")
            << NotesOutboxKind::appendToLast << QStringLiteral("xylophone") << std::optional<QString>()
            << QStringLiteral("appendToLast|xylophone|<null>|0|<null>")
            << QStringLiteral("Notes outbox enqueue (appendToLast, 9 chars)");
        // Only the outer blanks go. The rest counts 9 for "Call Anna", 2 for the line breaks and
        // 14 for "about the trip", which makes 25.
        QTest::newRow("dictated, inner lines kept")
            << NotesOutboxKind::voiceCapture << QStringLiteral("\n Call Anna\n\nabout the trip \t")
            << std::optional(kFolder)
            << QStringLiteral("voiceCapture|Call Anna\n\nabout the trip|%1|0|<null>").arg(kFolder)
            << QStringLiteral("Notes outbox enqueue (voiceCapture, 25 chars)");
    }

    void enqueueStoresTheTrimmedText()
    {
        QFETCH(NotesOutboxKind, kind);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, folder);
        QFETCH(QString, row);
        QFETCH(QString, logLine);

        NotesFixture f;
        NotesOutbox outbox(*f.db);
        PostedNames posted;
        // Stored times have whole seconds. An entry made at 10:00:00.700 reads as 10:00:00,
        // earlier than the moment before the call, so the lower bound is set one second back.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const std::optional<QString> id = outbox.enqueue(kind, text, folder);
        QVERIFY(id);
        // The text form of a UUID has 36 characters. Index 14, after 8 digits, a hyphen, 4 digits
        // and a hyphen, holds the version, here 7.
        QCOMPARE(id->size(), 36);
        QCOMPARE(id->at(14), u'7');
        QCOMPARE(rowOf(f, *id), row);
        const QString createdAt = f.raw().column(QStringLiteral("SELECT created_at FROM notes_outbox")).value(0);
        // Allows UTC with whole seconds only. In this fixed form, times compared as text are in
        // the order of time.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                     .match(createdAt)
                     .hasMatch(),
            qPrintable(createdAt));

        // Reading back has to turn the stored kind into the enum again and NULL into an empty
        // optional, for the folder as for the last error.
        const QList<NotesOutboxEntry> entries = outbox.list();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().id, *id);
        QCOMPARE(entries.first().kind, kind);
        QCOMPARE(entries.first().folderID, folder);
        QCOMPARE(entries.first().attempts, 0);
        QCOMPARE(entries.first().lastError, std::nullopt);
        QVERIFY(entries.first().createdAt >= before && entries.first().createdAt <= QDateTime::currentDateTimeUtc());
        QCOMPARE(outbox.pendingCount(), 1);

        // Compares the whole list, so a second announcement or one of another name fails too.
        QCOMPARE(posted.names, QStringList {QString::fromLatin1(NotesOutbox::kChangedNotification)});
        const QString logged = test::readLog();
        // The first two rows expect the same line and each counts it once, so the log read here
        // must cover the current row alone.
        QCOMPARE(logged.count(logLine), 1);
        // The user's words stay out of the log.
        QVERIFY(!logged.contains(entries.first().text));
    }

    // Text that is empty after trimming leaves no trace: no id, no row, no announcement and no log
    // line.
    void blankTextIsNotQueued()
    {
        NotesFixture f;
        NotesOutbox outbox(*f.db);
        PostedNames posted;
        QCOMPARE(outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("  \n\t \n")), std::nullopt);
        QCOMPARE(outbox.pendingCount(), 0);
        QVERIFY(posted.names.isEmpty());
        QVERIFY(!test::readLog().contains(QStringLiteral("Notes outbox")));
    }

    void enqueueThatIsNotStoredIsNoQueuedCapture_data()
    {
        QTest::addColumn<QString>("trigger");

        QTest::newRow("the insert fails") << QStringLiteral("SELECT RAISE(ABORT, 'refused');");
        // The statement completes and yet no row is there: only reading it back tells.
        QTest::newRow("the insert is dropped quietly") << QStringLiteral("SELECT RAISE(IGNORE);");
    }

    // The trigger keeps the row out in both cases, and enqueue() has to answer both alike: no id,
    // no announcement and one failure line in the log. A caller can therefore take a returned id
    // as proof that the text is stored.
    void enqueueThatIsNotStoredIsNoQueuedCapture()
    {
        QFETCH(QString, trigger);

        NotesFixture f;
        NotesOutbox outbox(*f.db);
        QVERIFY(f.raw().exec(
            QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON notes_outbox BEGIN %1 END;").arg(trigger)));
        PostedNames posted;
        QCOMPARE(
            outbox.enqueue(NotesOutboxKind::voiceCapture, QStringLiteral(" Secret plans "), kFolder), std::nullopt);
        QCOMPARE(f.raw().scalar("SELECT count(*) FROM notes_outbox"), 0);
        QVERIFY(posted.names.isEmpty());
        const QString logged = test::readLog();
        // The bracket matters: it tells the success line from "enqueue failed (", which must be
        // there. The failure line counts the trimmed text as well, 6 + 1 + 5 = 12 characters.
        QVERIFY(!logged.contains(QStringLiteral("Notes outbox enqueue (")));
        QCOMPARE(logged.count(QStringLiteral("Notes outbox enqueue failed (voiceCapture, 12 chars)")), 1);
        QVERIFY(!logged.contains(QStringLiteral("Secret plans")));
    }

    // The rows go in with the seconds 02, 00, 01 and must come out as 00, 01, 02, so the order of
    // insertion is not enough.
    void listReadsOldestFirst()
    {
        NotesFixture f;
        insertRow(f, QStringLiteral("c"), QStringLiteral("saveText"), QStringLiteral("2026-03-01T08:15:02Z"));
        insertRow(f, QStringLiteral("a"), QStringLiteral("appendToLast"), QStringLiteral("2026-03-01T08:15:00Z"));
        insertRow(f, QStringLiteral("b"), QStringLiteral("photo"), QStringLiteral("2026-03-01T08:15:01Z"));
        NotesOutbox outbox(*f.db);
        const QList<NotesOutboxEntry> entries = outbox.list();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].id, QStringLiteral("a"));
        QCOMPARE(entries[0].kind, NotesOutboxKind::appendToLast);
        QCOMPARE(entries[0].createdAt, QDateTime(QDate(2026, 3, 1), QTime(8, 15), Qt::UTC));
        QCOMPARE(entries[1].id, QStringLiteral("b"));
        // A kind this version does not know is replayed as a dictated note.
        QCOMPARE(entries[1].kind, NotesOutboxKind::voiceCapture);
        QCOMPARE(entries[1].text, QStringLiteral("text of b"));
        QCOMPARE(entries[2].id, QStringLiteral("c"));
        QCOMPARE(entries[2].kind, NotesOutboxKind::saveText);
        // The row of unknown kind counts as pending like the others.
        QCOMPARE(outbox.pendingCount(), 3);
    }

    // An entry whose time cannot be parsed is still listed, with the time of reading in its place.
    void unreadableTimeReadsAsNow()
    {
        NotesFixture f;
        insertRow(f, QStringLiteral("a"), QStringLiteral("saveText"), QStringLiteral("yesterday-ish"));
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QList<NotesOutboxEntry> entries = NotesOutbox(*f.db).list();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().createdAt >= before && entries.first().createdAt <= QDateTime::currentDateTimeUtc());
    }

    // The outbox never drops a capture on its own: from its seventh refusal on it is listed as
    // failed, with its text, until it is written or the user discards it.
    void anEntryThatKeepsFailingIsKeptAndListedAsFailed()
    {
        NotesFixture f;
        NotesOutbox outbox(*f.db);
        const QString kept = *outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("kept"));
        const QString failing = *outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("failing"));
        // Made after both enqueues, so the counts below hold only the announcements of the
        // refusals.
        PostedNames posted;
        // Six refusals are one short of the limit: the attempts and the last error are recorded,
        // but the entry is not yet listed as failed.
        for (int attempt = 1; attempt <= 6; ++attempt)
            QVERIFY(outbox.recordFailure(failing, QStringLiteral("error %1").arg(attempt)));
        QCOMPARE(rowOf(f, failing), QStringLiteral("saveText|failing|<null>|6|error 6"));
        QVERIFY(outbox.failedEntries().isEmpty());
        QCOMPARE(posted.outboxChanges(), 6);

        // The seventh refusal lists the entry as failed. The eighth and ninth are still counted
        // and replace the last error.
        for (int attempt = 7; attempt <= 9; ++attempt)
            QVERIFY(outbox.recordFailure(failing, QStringLiteral("error %1").arg(attempt)));
        QCOMPARE(rowOf(f, failing), QStringLiteral("saveText|failing|<null>|9|error 9"));
        // A failed entry goes on counting as pending, hence 2 with the one that was never refused.
        QCOMPARE(outbox.pendingCount(), 2);
        const QList<NotesOutboxEntry> failed = outbox.failedEntries();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().text, QStringLiteral("failing"));
        // Three refusals have reached the limit or passed it, yet the line is logged once, at the
        // seventh.
        QCOMPARE(
            test::readLog().count(QStringLiteral("Notes outbox entry failed 7 replays, kept for the user: ") + failing),
            1);
        QVERIFY(!test::readLog().contains(QStringLiteral("dropping")));
        QCOMPARE(posted.outboxChanges(), 9);
        QVERIFY(outbox.remove(failing));
        QCOMPARE(outbox.list().first().id, kept);
    }

    // A store that takes no write says nothing about the entry: its refusals are not counted.
    void aStoreThatTakesNoWriteCountsNoFailure()
    {
        NotesFixture f;
        NotesOutbox outbox(*f.db);
        const QString id = *outbox.enqueue(NotesOutboxKind::voiceCapture, QStringLiteral("words"), kFolder);
        // Keeps SQLite from waiting long for the lock in each of the ten calls below.
        QVERIFY(f.db->exec("PRAGMA busy_timeout = 1;"));
        test::RawDb holder(NotesFixture::path());
        // A second connection to the same file takes the exclusive lock, so the outbox's
        // connection cannot write until the rollback.
        QVERIFY(holder.exec("BEGIN EXCLUSIVE;"));
        PostedNames posted;
        // Ten tries are more than the seven that would list the entry as failed, had they been
        // counted.
        for (int attempt = 0; attempt < 10; ++attempt)
            QVERIFY(!outbox.recordFailure(id, QStringLiteral("sqlite save failed")));
        QVERIFY(holder.exec("ROLLBACK;"));
        QCOMPARE(rowOf(f, id), QStringLiteral("voiceCapture|words|%1|0|<null>").arg(kFolder));
        // A refusal that could not be recorded is announced all the same, once per call.
        QCOMPARE(posted.outboxChanges(), 10);
    }

    // An unknown id makes recordFailure() return false, yet the call is announced. The stored
    // entry is compared to show that the failure was not charged to it instead.
    void failureOfAnUnknownEntryChangesNothing()
    {
        NotesFixture f;
        NotesOutbox outbox(*f.db);
        const QString id = *outbox.enqueue(NotesOutboxKind::voiceCapture, QStringLiteral("note"), kFolder);
        PostedNames posted;
        QVERIFY(!outbox.recordFailure(QStringLiteral("no-such-entry"), QStringLiteral("sqlite save failed")));
        QCOMPARE(rowOf(f, id), QStringLiteral("voiceCapture|note|%1|0|<null>").arg(kFolder));
        QCOMPARE(posted.outboxChanges(), 1);
    }

    // The second call finds no row and still returns true, so removing an entry twice is no error.
    // Both calls are announced, which gives 2.
    void removeAnnouncesEvenWithoutARow()
    {
        NotesFixture f;
        NotesOutbox outbox(*f.db);
        QCOMPARE(outbox.pendingCount(), 0);
        const QString id = *outbox.enqueue(NotesOutboxKind::appendToLast, QStringLiteral("x"));
        PostedNames posted;
        QVERIFY(outbox.remove(id));
        QVERIFY(outbox.remove(id));
        QCOMPARE(outbox.pendingCount(), 0);
        QCOMPARE(posted.outboxChanges(), 2);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesOutbox)
#include "tst_notesoutbox.moc"
