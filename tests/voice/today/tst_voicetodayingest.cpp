/*
 * Checks which dictated texts end up as inbox notes, from the bare substance filter through single
 * saves and their duplicate check to the outbox and the once-a-day backfill. The tests that touch
 * storage build a VoiceFixture first and then work through the shared databases, so it has to stay
 * alive until their last check. Results are read back from the database rather than taken from the
 * return value alone, and a PostedNotifications object counts what was announced after it was
 * created.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "notes/records/NoteVoiceDestination.h"
#include "support/TestMain.h"
#include "voice/VoiceTestSupport.h"
#include "voice/today/VoiceTodayIngest.h"

using namespace murmela;
using test::VoiceFixture;

namespace {

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);

// Each call makes a new object over the same shared databases, so what one call leaves for the
// next can't sit in the object's own members. The second backfill below relies on that.
VoiceTodayIngest ingest()
{
    return VoiceTodayIngest(NotesDatabase::shared(), LocalDatabase::shared());
}

// Sorted, so the checks don't depend on the order the query returns; expected lists must be
// written in sorted order too. Duplicates stay in, so a text saved twice shows up as an extra
// entry.
QStringList noteBodies()
{
    QStringList bodies;
    NotesDatabase::NotesListQuery query;
    query.folderID = kInbox;
    for (const NoteItem &note : NotesDatabase::shared().fetchNotesListSync(query).notes)
        bodies.append(note.body);
    bodies.sort();
    return bodies;
}

} // namespace

class TestVoiceTodayIngest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void persistsOnlyTextsWithSubstance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("two characters, one a letter") << u"uh"_qs << true;
        // Three code units, but a single character once the spaces are trimmed.
        QTest::newRow("one character") << u" a "_qs << false;
        QTest::newRow("no letter") << u"12"_qs << false;
        QTest::newRow("dots") << u"..."_qs << false;
        QTest::newRow("dash") << u"\u2014"_qs << false;
        // Long enough and full of letters, so only the comparison with known noise can reject it,
        // despite the capitals, the outer spaces and the trailing dots.
        QTest::newRow("noise in any case") << u"  ПРОДОЛЖЕНИЕ следует...  "_qs << false;
        // QString::size() is 2 here, although a reader sees one character.
        QTest::newRow("one emoji of two code units") << u"\U0001F600"_qs << false;
        // The e and U+0301 show as one accented letter, so the text reads as two characters and is
        // kept.
        QTest::newRow("a letter and a combining mark") << u"e\u0301x"_qs << true;
    }
    void persistsOnlyTextsWithSubstance()
    {
        QFETCH(QString, text);
        QTEST(VoiceTodayIngest::shouldPersist(text), "kept");
    }

    void savesTheDictation_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<QString>("saved"); // empty: none
        QTest::newRow("plain: the polished text")
            << u"call the bank"_qs << u" Call the bank. "_qs << u"Call the bank."_qs;
        // A polished text of spaces alone counts as blank; the raw text takes its place and is
        // trimmed as well.
        QTest::newRow("blank polished: the raw text") << u" call the bank "_qs << u"  "_qs << u"call the bank"_qs;
        // The polished text no longer shows the command, so the refusal has to come from the raw
        // text.
        QTest::newRow("spoken reminder") << u"Remind me to call"_qs << u"Call."_qs << QString();
        QTest::newRow("spoken note") << u"Add note groceries"_qs << u"Groceries."_qs << QString();
        QTest::newRow("noise") << u"продолжение следует"_qs << u"Продолжение следует..."_qs << QString();
    }
    void savesTheDictation()
    {
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        QFETCH(QString, saved);
        VoiceFixture fixture;
        test::PostedNotifications posted;
        const std::optional<NoteItem> note = ingest().saveDictationIfNeeded(raw, polished);
        QCOMPARE(note.has_value(), !saved.isEmpty());
        // The whole inbox is compared, not just the returned note, so a stray second note would
        // fail the row as well.
        QCOMPARE(noteBodies(), saved.isEmpty() ? QStringList() : QStringList {saved});
        if (note) {
            QCOMPARE(note->folderID, kInbox);
            QCOMPARE(NotesLastEditedStore::noteID(), std::optional(note->id));
            QCOMPARE(posted.count("murmela.notesDidChange"), 1);
            // The names and objects lists run in parallel; the count of 1 checked above makes the
            // first match the only one.
            QCOMPARE(posted.objects.at(posted.names.indexOf(u"murmela.notesDidChange"_qs)), note->id);
        }
    }

    void skipsWhatIsANoteOfToday_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("saved");
        QTest::newRow("letter case") << u"Shopping"_qs << u"Buy milk"_qs << 0 << false;
        // Case and whitespace are levelled on both sides: this body and the dictated "Buy   Milk"
        // both come down to "buy milk".
        QTest::newRow("runs of spaces and lines") << u"Shopping"_qs << u"  buy \n\t milk "_qs << 0 << false;
        QTest::newRow("the title") << u"buy MILK"_qs << u"something else"_qs << 0 << false;
        // The same text as in the first row, but a note created on an earlier day doesn't block a
        // new one.
        QTest::newRow("yesterday's note") << u"Shopping"_qs << u"Buy milk"_qs << 1 << true;
    }
    void skipsWhatIsANoteOfToday()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(int, daysAgo);
        VoiceFixture fixture;
        const std::optional<NoteItem> existing = NotesDatabase::shared().createNote(kInbox, title, body, {});
        QVERIFY(existing);
        // The note has just been created, so its creation time is moved back in the table itself;
        // with daysAgo 1 it lands on yesterday at the same time of day.
        if (daysAgo > 0) {
            QVERIFY(VoiceFixture::exec(
                QStringLiteral("UPDATE notes SET created_at = '%1' WHERE id = '%2'")
                    .arg(NotesDatabase::timestampText(QDateTime::currentDateTime().addDays(-daysAgo)), existing->id)));
        }
        QTEST(ingest().saveDictationIfNeeded(u"buy milk"_qs, u"Buy   Milk"_qs).has_value(), "saved");
    }

    // A note the database refuses waits in the outbox, which is said; nothing is returned.
    void aRefusedNoteIsQueued()
    {
        VoiceFixture fixture;
        // The trigger aborts each insert into notes while reads go on working, so the duplicate
        // check can still run and only the write fails.
        QVERIFY(VoiceFixture::exec(u"CREATE TRIGGER refuse BEFORE INSERT ON notes "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
        test::PostedNotifications posted;
        QCOMPARE(ingest().saveDictationIfNeeded(u"call the bank"_qs, u"Call the bank."_qs), std::nullopt);
        QCOMPARE(posted.count("murmela.notesOutboxChanged"), 1);
        QCOMPARE(posted.count("murmela.notesDidChange"), 0);
    }

    // Once a day: today's rows with substance that are no note yet, spoken commands too.
    void backfillsTodayOncePerDay()
    {
        VoiceFixture fixture;
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(NotesDatabase::shared().createNote(kInbox, u"Old"_qs, u"Already noted."_qs, {}));
        QVERIFY(VoiceFixture::addHistory(u"already noted"_qs, u"Already noted."_qs, now.addSecs(-50)));
        // A single dictation like this is refused as a spoken command, as the rows above show; the
        // backfill takes it.
        QVERIFY(VoiceFixture::addHistory(u"remind me to stretch"_qs, u"Remind me to stretch."_qs, now.addSecs(-40)));
        QVERIFY(VoiceFixture::addHistory(u"call the bank"_qs, u"Call the bank."_qs, now.addSecs(-30)));
        QVERIFY(VoiceFixture::addHistory(u"call the bank"_qs, u"Call the bank."_qs, now.addSecs(-20)));
        QVERIFY(VoiceFixture::addHistory(u"ok"_qs, u"..."_qs, now.addSecs(-10)));
        QVERIFY(VoiceFixture::addHistory(u"yesterday's"_qs, u"Yesterday's words."_qs, now.addDays(-1).addSecs(-5)));
        test::PostedNotifications posted;
        // Of today's five rows, one is already a note, one is only dots and two hold the same
        // text, which leaves the reminder and one "Call the bank.": 2.
        QCOMPARE(ingest().backfillTodayFromHistoryIfNeeded(), 2);
        QCOMPARE(noteBodies(), (QStringList {u"Already noted."_qs, u"Call the bank."_qs, u"Remind me to stretch."_qs}));
        // Two notes were added but one notice is posted for the whole run.
        QCOMPARE(posted.count("murmela.notesDidChange"), 1);
        // The stored day is what makes the next call on the same day return 0.
        QCOMPARE(UserDefaults::shared().stringValue(QLatin1String(VoiceTodayIngest::kBackfillDayKey)),
            VoiceTodayIngest::dayKey(QDateTime::currentDateTime()));
        QCOMPARE(ingest().backfillTodayFromHistoryIfNeeded(), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceTodayIngest)
#include "tst_voicetodayingest.moc"
