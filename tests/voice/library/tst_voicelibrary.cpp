/*
 * Runs the voice library's merge, note, history and retention operations against real SQLite
 * files, with a fake in place of the audio joiner. A test inserts items built by stored(), calls
 * one operation, then reads the rows, the audio folder and the posted notifications. Failures are
 * made inside the database by triggers that abort an insert, and in one test by killing a child
 * process in mid-merge. The recurring rule is that an operation which cannot finish leaves the
 * rows as they were and announces nothing it did not do.
 */
#include <QtTest>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include "base/UserDefaults.h"
#include "support/TestMain.h"
#include "voice/VoiceTestSupport.h"
#include "voice/audio/AudioComposer.h"
#include "voice/audio/VoiceAudioStore.h"
#include "voice/library/VoiceLibrary.h"

using namespace murmela;
using test::VoiceFixture;

namespace {

// Writes a file of a fixed size for each join and says how long it is.
class FakeComposer final : public AudioComposer
{
public:
    // The same length for every file, so a merged item with 2500 ms shows that its duration was
    // asked of the composer.
    qint64 durationMilliseconds(const QString &) override { return 2500; }
    void compose(const QStringList &sources, const QString &output) override
    {
        // One entry for each call, so the size of `joined` counts the joins and each entry keeps
        // the order of the sources.
        joined.append(sources);
        QFile file(output);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(777, 'a'));
    }
    QByteArray decodePCM16(const QString &) override { return {}; }
    QList<QStringList> joined;
};

// Builds a ready-made item whose language, app and first tag carry its id, so a test can tell
// which source a merged value came from. With `audio` it also writes the file into the store's
// folder, so a VoiceFixture must exist by then. It does not insert the item.
VoiceItem stored(
    const QString &id, int minutesAgo, const QString &text, bool audio = false, const QString &extension = u".wav"_qs)
{
    VoiceItem item;
    item.id = id;
    item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    // Drops the milliseconds: 12:00:00.750 becomes 12:00:00, so a store that keeps whole seconds
    // would lose nothing.
    item.createdAt = QDateTime::fromSecsSinceEpoch(item.createdAt.toSecsSinceEpoch(), Qt::UTC);
    item.updatedAt = item.createdAt;
    item.rawText = text;
    item.polishedText = text;
    item.language = id + u"-lang"_qs;
    item.engine = u"local"_qs;
    item.appName = id + u"-app"_qs;
    // The second tag is on every item, which lets a merge show that it drops duplicates.
    item.tagIDs = {id + u"-tag"_qs, u"shared"_qs};
    item.cloudID = id;
    // Without audio the path and the missing flag keep their defaults.
    if (audio) {
        item.audioRelpath = id + extension;
        item.audioMissing = false;
        QFile file(VoiceAudioStore::filePath(item.audioRelpath));
        // The 44 zero bytes fill the place of a WAV header. The 64 bytes after them are 32 samples
        // of 0x1010, or 4112, so a waveform made from the file has peaks to show.
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(44, '\0') + QByteArray(64, '\x10'));
    }
    return item;
}

} // namespace

// The composer is a member shared by all tests here, so what it recorded has to be cleared between
// them.
class TestVoiceLibrary : public QObject
{
    Q_OBJECT

    FakeComposer m_composer;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, and cleanup() after it, also
    // when the test failed.
    void init() { AudioComposer::setShared(&m_composer); }
    void cleanup()
    {
        // The shared pointer does not outlast the test that needs it, so it cannot dangle once
        // this object is gone.
        AudioComposer::setShared(nullptr);
        m_composer.joined.clear();
    }

    // What becomes of the audio depends on how many sources have some and in which format. No
    // recording leaves a text item, a single WAV is copied and keeps its waveform, and everything
    // else goes through the composer and ends as .m4a without a waveform.
    void merge_data()
    {
        QTest::addColumn<QStringList>("audio"); // the ids that have audio
        QTest::addColumn<QString>("relpathEnd");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("waveform");
        QTest::addColumn<QString>("extension"); // of the sources' files
        QTest::newRow("text only") << QStringList() << QString() << u"audio/wav"_qs << false << u".wav"_qs;
        QTest::newRow("one recording is copied")
            << QStringList {u"b"_qs} << u".wav"_qs << u"audio/wav"_qs << true << u".wav"_qs;
        // A lone source is not enough for a plain copy: an .m4a goes through the join even by
        // itself.
        QTest::newRow("one joined file is joined again")
            << QStringList {u"b"_qs} << u".m4a"_qs << u"audio/mp4"_qs << false << u".m4a"_qs;
        QTest::newRow("two recordings are joined")
            << QStringList {u"a"_qs, u"c"_qs} << u".m4a"_qs << u"audio/mp4"_qs << false << u".wav"_qs;
    }
    // Three ready items (given out of order, one blank) become one, earliest first; the sources
    // point to it, all in one write.
    void merge()
    {
        QFETCH(QStringList, audio);
        QFETCH(QString, relpathEnd);
        QFETCH(QString, mime);
        QFETCH(bool, waveform);
        QFETCH(QString, extension);
        VoiceFixture fixture;
        VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
        // The ages make `a` the earliest and `c` the latest. The blank text of `b` must add
        // nothing to the merged text, while its tags and its audio still count.
        const QList<VoiceItem> items {stored(u"a"_qs, 30, u"  first \n"_qs, audio.contains(u"a"_qs), extension),
            stored(u"b"_qs, 20, u" \n "_qs, audio.contains(u"b"_qs), extension),
            stored(u"c"_qs, 10, u"\tthird "_qs, audio.contains(u"c"_qs), extension)};
        QVERIFY(db.insertAll(items));
        test::PostedNotifications posted;
        // One second of slack, in case the merge keeps whole seconds: a time of 12:00:05.900 cut
        // to 12:00:05 is still later than 12:00:04.900.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        // The ids come in the order c, a, b, so a result that starts with "first" was sorted by
        // creation time and not by argument.
        const std::optional<VoiceItem> merged = VoiceLibrary::merge({u"c"_qs, u"a"_qs, u"b"_qs});
        QVERIFY(merged);
        // Each text is trimmed, the blank one is left out, and the rest are joined by an empty
        // line.
        QCOMPARE(merged->rawText, u"first\n\nthird"_qs);
        QCOMPARE(merged->polishedText, merged->rawText);
        QCOMPARE(merged->source, VoiceItemSource::Merge);
        QCOMPARE(merged->cloudID, std::optional(merged->id));
        QVERIFY(merged->createdAt >= before);
        // Single-valued fields come from the earliest source.
        QCOMPARE(merged->language, u"a-lang"_qs);
        QCOMPARE(merged->appName, u"a-app"_qs);
        // Six tags on three items come down to four. Comparing sets leaves their order open.
        QCOMPARE(QSet<QString>(merged->tagIDs.begin(), merged->tagIDs.end()),
            (QSet<QString> {u"a-tag"_qs, u"b-tag"_qs, u"c-tag"_qs, u"shared"_qs}));
        QCOMPARE(merged->audioMissing, audio.isEmpty());
        QVERIFY(merged->audioRelpath.endsWith(relpathEnd));
        if (!audio.isEmpty())
            QVERIFY(merged->audioRelpath.startsWith(merged->id));
        QCOMPARE(merged->mime, mime);
        QCOMPARE(merged->waveformJSON != u"[]"_qs, waveform);
        if (audio.size() == 2) {
            // For a joined file this field holds the size in bytes, 777 from FakeComposer, and not
            // a digest.
            QCOMPARE(merged->audioSHA256, u"777"_qs);
            QCOMPARE(merged->durationMS, qint64(2500));
            // Sources reach the composer as full paths and in time order, although `c` was named
            // first.
            const QStringList sources {VoiceAudioStore::filePath(u"a.wav"_qs), VoiceAudioStore::filePath(u"c.wav"_qs)};
            QCOMPARE(m_composer.joined, QList<QStringList> {sources});
        }
        // Compares the whole item, so the returned value has to equal what a fresh read of the row
        // gives.
        QCOMPARE(db.item(merged->id), merged);
        // The joined text is a version, so a later text can be undone back to it.
        const QList<VoiceTranscriptVersion> versions = db.versions(merged->id);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions.first().rawText, merged->rawText);
        QVERIFY(versions.first().isActive);
        for (const QString &id : {u"a"_qs, u"b"_qs, u"c"_qs}) {
            // The sources are kept as rows. Their status and parent id are what tie them to the
            // merged item.
            const VoiceItem source = *db.item(id);
            QCOMPARE(source.status, VoiceItemStatus::Merged);
            QCOMPARE(source.parentMergeID, std::optional(merged->id));
        }
        // Four rows are written, one new and three sources, yet there is a single notification,
        // and it carries the new id.
        QCOMPARE(posted.names, QStringList {QLatin1String(VoiceLibrary::kDidChange)});
        QCOMPARE(posted.objects, QStringList {merged->id});
    }

    // Fewer than two ready items merge nothing; refused rows take the joined audio with them.
    void mergeChangesNothingItCannotFinish()
    {
        VoiceFixture fixture;
        VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
        VoiceItem merged = stored(u"m"_qs, 5, u"gone"_qs);
        merged.status = VoiceItemStatus::Merged;
        QVERIFY(db.insertAll({stored(u"a"_qs, 10, u"one"_qs, true), merged, stored(u"b"_qs, 1, u"two"_qs, true)}));
        // `m` is merged already and "missing" has no row, so one ready item is left of three ids,
        // which is below the two a merge needs.
        QCOMPARE(VoiceLibrary::merge({u"a"_qs, u"m"_qs, u"missing"_qs}), std::nullopt);
        QCOMPARE(db.item(u"a"_qs)->status, VoiceItemStatus::Ready);

        // The new row goes in, the sources' rows are refused: neither stays.
        QVERIFY(VoiceFixture::exec(u"CREATE TRIGGER refuse BEFORE INSERT ON voice_items WHEN EXISTS (SELECT 1 FROM "
                                   "voice_items WHERE id = NEW.id) BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
        // The trigger fires when the inserted id is already in the table. The merged item's new id
        // passes, and writing a source again is aborted. A count of 3 then shows that the new row
        // was rolled back too.
        QCOMPARE(VoiceLibrary::merge({u"a"_qs, u"b"_qs}), std::nullopt);
        QCOMPARE(VoiceFixture::value(u"SELECT count(*) FROM voice_items"_qs), u"3"_qs);
        QCOMPARE(db.item(u"b"_qs)->status, VoiceItemStatus::Ready);
        // The one join belongs to the second merge: it ran before the rows were refused, which is
        // why its file has to be removed again. The first merge stopped before composing.
        QCOMPARE(m_composer.joined.size(), 1);
        QCOMPARE(QDir(VoiceAudioStore::directoryPath()).entryList({u"*.m4a"_qs}, QDir::Files), QStringList());
    }

    // Killed while the join is written: the final name never holds a part, no row names the
    // part, and the next start removes it while the sources' audio stays.
    void aMergeCutByAKillIsSweptAtTheNextStart()
    {
        VoiceFixture fixture;
        VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
        QVERIFY(db.insertAll({stored(u"a"_qs, 10, u"one"_qs, true), stored(u"b"_qs, 5, u"two"_qs, true)}));
        // The merge runs in a child so that SIGKILL ends that process alone, and the parent can
        // look at what it left on disk.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::setenv("MURMELA_KILL_AT", "voice-join-composed", 1);
            // Should the merge return after all, _exit ends the child at once. Without it the
            // child would go on through the rest of the tests and run the fixture's destructor on
            // the parent's files.
            VoiceLibrary::merge({u"a"_qs, u"b"_qs});
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A normal exit fails here, because it would mean that the kill point was not reached.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const QDir folder(VoiceAudioStore::directoryPath());
        const QStringList left = folder.entryList({u"*.m4a"_qs}, QDir::Files);
        // The part lies under its temporary name, which ends in ".joining.m4a", and the sources'
        // two rows are still the only ones.
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().endsWith(u".joining.m4a"_qs));
        QCOMPARE(VoiceFixture::value(u"SELECT count(*) FROM voice_items"_qs), u"2"_qs);

        // A join of this run (written from its start on) is left alone.
        QCOMPARE(VoiceLibrary::sweepOrphanedAudio(QDateTime::currentDateTime().addSecs(-60)), 0);
        // The argument is a cutoff: files written before it may be swept. The part is seconds old,
        // so a cutoff a minute back spares it, and one a second ahead catches it even if its
        // timestamp equals the present moment. The result is the number of files removed.
        QCOMPARE(VoiceLibrary::sweepOrphanedAudio(QDateTime::currentDateTime().addSecs(1)), 1);
        QCOMPARE(folder.entryList({u"*.m4a"_qs}, QDir::Files), QStringList());
        // Both recordings are older than the cutoff as well, but rows name them, so they are not
        // orphans.
        QCOMPARE(folder.entryList({u"*.wav"_qs}, QDir::Files), (QStringList {u"a.wav"_qs, u"b.wav"_qs}));
    }

    // Three outcomes: a note is made at once, the text waits in the outbox because the notes table
    // refuses it, or there is no text worth saving. Only the first links the item.
    void saveAsNote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refuseNotes");
        QTest::addColumn<NotesCaptureSaveResult::Kind>("kind");
        QTest::addColumn<bool>("linked");
        QTest::newRow("saved") << u" Buy milk. "_qs << false << NotesCaptureSaveResult::Kind::saved << true;
        QTest::newRow("queued in the outbox")
            << u"Buy milk."_qs << true << NotesCaptureSaveResult::Kind::queued << false;
        QTest::newRow("blank") << u" \n "_qs << false << NotesCaptureSaveResult::Kind::failed << false;
    }
    // The answer says where the text is: a queued note is made later by the outbox, and the item
    // is not linked to a note it does not have yet.
    void saveAsNote()
    {
        QFETCH(QString, text);
        QFETCH(bool, refuseNotes);
        VoiceFixture fixture;
        VoiceLibraryDatabase &db = VoiceLibraryDatabase::shared();
        const VoiceItem item = stored(u"v"_qs, 1, text);
        QVERIFY(db.insert(item));
        // Aborts every insert into `notes`, which leaves the outbox as the way to keep the text.
        if (refuseNotes)
            QVERIFY(VoiceFixture::exec(u"CREATE TRIGGER refuse BEFORE INSERT ON notes "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
        test::PostedNotifications posted;
        // Takes the item by value or reference but reports the link through the store, so the row
        // is read again below.
        const NotesCaptureSaveResult result
            = VoiceLibrary::saveAsNote(item, QString::fromLatin1(NotesDatabase::kInboxID));
        QTEST(result.kind, "kind");
        QFETCH(bool, linked);
        const VoiceItem after = *db.item(u"v"_qs);
        QCOMPARE(after.noteID.has_value(), linked);
        // An item that was not linked has not changed, so nothing is announced for it.
        QCOMPARE(posted.count(VoiceLibrary::kDidChange), linked ? 1 : 0);
        if (linked) {
            QCOMPARE(after.noteID, std::optional(result.note->id));
            // The note gets the trimmed text: " Buy milk. " loses its outer spaces.
            QCOMPARE(result.note->body, u"Buy milk."_qs);
        }
    }

    // Once: rows with substance become text-only items with both texts as stored.
    void historyBackfillRunsOnce()
    {
        VoiceFixture fixture;
        const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // Pairs of raw and polished text. The first five must be skipped: a lone letter, digits,
        // dots, a dash, and a lone letter polished into a stock phrase. The last two are kept:
        // "uh" has two letters, and " raw words " counts although its polished text is blank.
        const std::pair<const char16_t *, const char16_t *> rows[] = {{u"a", u"a"}, {u"12", u"12."}, {u"...", u"..."},
            {u"\u2014", u" \u2014 "}, {u"x", u"  Продолжение следует... "}, {u"uh", u"uh"}, {u" raw words ", u"  "}};
        for (const auto &[raw, polished] : rows)
            QVERIFY(VoiceFixture::addHistory(QString::fromUtf16(raw), QString::fromUtf16(polished), created));
        test::PostedNotifications posted;
        QCOMPARE(VoiceLibrary::backfillFromHistoryIfNeeded(), 2);
        QList<VoiceItem> items = VoiceLibraryDatabase::shared().list(false, false, {}, false, false, 10);
        QCOMPARE(items.size(), 2);
        // All rows share one creation time, so the test sorts by raw text itself. A space sorts
        // before "u", which puts " raw words " first.
        std::sort(
            items.begin(), items.end(), [](const VoiceItem &a, const VoiceItem &b) { return a.rawText < b.rawText; });
        QCOMPARE(items[0].rawText, u" raw words "_qs);
        // The blank polished text is stored as it was, neither trimmed nor replaced by the raw
        // one.
        QCOMPARE(items[0].polishedText, u"  "_qs);
        QCOMPARE(items[1].rawText, u"uh"_qs);
        for (const VoiceItem &item : items) {
            QCOMPARE(item.source, VoiceItemSource::HistoryBackfill);
            QVERIFY(item.audioMissing);
            QVERIFY(item.historyID);
            // Compared in seconds, since `created` still has milliseconds that the stored text may
            // not keep.
            QCOMPARE(item.createdAt.toSecsSinceEpoch(), created.toSecsSinceEpoch());
        }
        // One notification for the whole batch, not one for each item.
        QCOMPARE(posted.count(VoiceLibrary::kDidChange), 1);
        // The second call adds nothing, though the same history rows are still there.
        QCOMPARE(VoiceLibrary::backfillFromHistoryIfNeeded(), 0);
        QCOMPARE(VoiceLibraryDatabase::shared().list(false, false, {}, false, false, 10).size(), 2);
    }

    // The flag stays unset while the store refuses the items, and an empty history sets it.
    void historyBackfillWaitsForAWritableStore()
    {
        VoiceFixture fixture;
        QVERIFY(VoiceFixture::addHistory(u"hello there"_qs, u"Hello there."_qs, QDateTime::currentDateTimeUtc()));
        QVERIFY(VoiceFixture::exec(u"CREATE TRIGGER refuse BEFORE INSERT ON voice_items "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_qs));
        // A result of 0 has two meanings, nothing to do or nothing accepted, so the flag is what
        // tells them apart. If it were set here, the history would not be tried again.
        QCOMPARE(VoiceLibrary::backfillFromHistoryIfNeeded(), 0);
        QVERIFY(!UserDefaults::shared().boolValue(QLatin1String(VoiceLibrary::kHistoryBackfillDoneKey)));
        QVERIFY(VoiceFixture::exec(u"DROP TRIGGER refuse;"_qs));
        // With the trigger gone, the same history row goes in on the next call, and the flag is
        // set then.
        QCOMPARE(VoiceLibrary::backfillFromHistoryIfNeeded(), 1);
        QVERIFY(UserDefaults::shared().boolValue(QLatin1String(VoiceLibrary::kHistoryBackfillDoneKey)));
    }

    // The launch's pass reads the preferences; one that strips nothing posts nothing.
    void retentionReadsThePreferences()
    {
        VoiceFixture fixture;
        VoiceItem old = stored(u"old"_qs, 0, u"words"_qs, true);
        // Eight days old: inside a limit of 30 days and outside one of 7, so changing the
        // preference alone decides the outcome.
        old.createdAt = old.createdAt.addDays(-8);
        QVERIFY(VoiceLibraryDatabase::shared().insertAll({old, stored(u"new"_qs, 0, u"words"_qs, true)}));
        UserDefaults::shared().setValue(QLatin1String(VoiceLibraryPreferences::kAudioRetentionDaysKey), 30);
        test::PostedNotifications posted;
        QCOMPARE(VoiceLibrary::applyRetentionOnLaunch(), 0);
        QVERIFY(posted.names.isEmpty());
        UserDefaults::shared().setValue(QLatin1String(VoiceLibraryPreferences::kAudioRetentionDaysKey), 7);
        // Counts the items stripped of audio: the eight-day-old one and not the new one. The row
        // itself stays, marked as having no audio.
        QCOMPARE(VoiceLibrary::applyRetentionOnLaunch(), 1);
        QCOMPARE(posted.count(VoiceLibrary::kDidChange), 1);
        QVERIFY(VoiceLibraryDatabase::shared().item(u"old"_qs)->audioMissing);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceLibrary)
#include "tst_voicelibrary.moc"
