/*
 * Runs a VoiceLibraryViewModel against the shared voice database and checks what a library window
 * would show: filtered rows, day groups, the selection, loaded audio, and the messages after
 * merging, copying and deleting. The usual path is to insert rows, build the view model from
 * injected services, change a filter or call an action, then wait for the reloaded signal, since
 * reads finish later than the call that starts them. The fixture is rebuilt around each test
 * function and data row. The clock and the time zone are injected too, so "today" and "yesterday"
 * do not depend on the machine.
 */
#include <latch>
#include <thread>

#include <QSignalSpy>
#include <QTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/FakeDesktop.h"
#include "support/TestMain.h"
#include "voice/window/VoiceLibraryViewModel.h"
#include "../FakeVoiceAudioPlayer.h"
#include "../VoiceTestSupport.h"
#include "../VoiceWav.h"

using namespace murmela;

namespace {

// Berlin observes daylight saving, which the clock-change rows rely on: 25 October 2026 lasts 25
// hours there.
const QTimeZone kZone("Europe/Berlin");
// Noon of 5 March 2026 in Berlin.
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0), QTimeZone("Europe/Berlin"));

// Times are stored in UTC, so any day rule has to convert back to the zone: 23:59 on 4 March in
// Berlin is stored as 22:59. Raw and polished text are the same, so a search finds the row
// whichever of the two it reads.
VoiceItem item(const QString &id, const QDateTime &created, const QString &text)
{
    VoiceItem made;
    made.id = id;
    made.createdAt = created.toUTC();
    made.updatedAt = made.createdAt;
    made.rawText = text;
    made.polishedText = text;
    return made;
}

// Keeps the order of the items, so comparing the result with a list checks the sorting as well as
// the content.
QStringList idsOf(const QList<VoiceItem> &items)
{
    QStringList ids;
    for (const VoiceItem &each : items)
        ids.append(each.id);
    return ids;
}

} // namespace

class TestVoiceLibraryViewModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::VoiceFixture> m_fixture;
    test::FakePasteboard m_pasteboard;

    // The pasteboard is lent by pointer and belongs to the test object, which outlives the view
    // models made inside the test functions. Tests that need another clock or no pasteboard change
    // the returned copy.
    VoiceLibraryViewModel::Services services()
    {
        VoiceLibraryViewModel::Services made;
        made.pasteboard = &m_pasteboard;
        made.timeZone = kZone;
        made.now = [] { return kNow; };
        return made;
    }

    // The spy is connected before reload() so that an early signal is not missed. By default a
    // failed QVERIFY returns from this helper alone, and the calling test carries on to its own
    // checks.
    static void reloadAndWait(VoiceLibraryViewModel &vm)
    {
        QSignalSpy reloaded(&vm, &VoiceLibraryViewModel::reloaded);
        vm.reload();
        // A read that finished before the wait began has already been published.
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(5000));
    }

    // Today 10:00, yesterday 23:59 (pinned), two days ago with audio.
    void addThreeDays()
    {
        // The three rows are given newest first, the order in which the tests expect the list to
        // show them.
        VoiceItem today = item(u"today"_qs, kNow.addSecs(-2 * 3600), u"buy milk today"_qs);
        VoiceItem lateYesterday = item(u"late"_qs, QDateTime(QDate(2026, 3, 4), QTime(23, 59), kZone), u"call Anna"_qs);
        lateYesterday.pinned = true;
        VoiceItem older = item(u"older"_qs, kNow.addDays(-2), u"milk and bread"_qs);
        older.audioRelpath = u"older.wav"_qs;
        older.audioMissing = false;
        // A real file is written because other tests load it, expect a duration of 1.0, and check
        // that deleting the item removes it.
        test::writeRecorderWAV(VoiceAudioStore::filePath(older.audioRelpath), 1);
        QVERIFY(VoiceLibraryDatabase::shared().insertAll({today, lateYesterday, older}));
    }

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function, and around each row of a
    // data-driven one, so stored rows do not leak from one to the next.
    void init() { m_fixture = std::make_unique<test::VoiceFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void filtersAndSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QStringList>("expected");
        // Newest first, and the pinned row "late" stays in its place by date rather than moving to
        // the top.
        const QStringList all {u"today"_qs, u"late"_qs, u"older"_qs};
        QTest::newRow("none") << QString() << false << false << false << all;
        // "call Anna" has no m, so a search that did run would drop "late". Getting all three rows
        // back shows that the single character was ignored.
        QTest::newRow("one character searches nothing") << u"m"_qs << false << false << false << all;
        QTest::newRow("a word") << u"milk"_qs << false << false << false << QStringList {u"today"_qs, u"older"_qs};
        // 23:59 is just over twelve hours before the noon clock, so a rule of "the last 24 hours"
        // would wrongly let it in. The limit is midnight in the zone.
        QTest::newRow("today leaves out 23:59 yesterday")
            << QString() << true << false << false << QStringList {u"today"_qs};
        QTest::newRow("pinned") << QString() << false << true << false << QStringList {u"late"_qs};
        QTest::newRow("with audio") << QString() << false << false << true << QStringList {u"older"_qs};
        // Search and filters narrow the list together: "milk" alone matches two rows, and just one
        // of them has audio.
        QTest::newRow("a word and audio") << u"milk"_qs << false << false << true << QStringList {u"older"_qs};
    }

    void filtersAndSearch()
    {
        QFETCH(QString, search);
        QFETCH(bool, today);
        QFETCH(bool, pinned);
        QFETCH(bool, audio);
        QFETCH(QStringList, expected);
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        vm.setSearchText(search);
        vm.setFilterToday(today);
        vm.setFilterPinned(pinned);
        vm.setFilterWithAudio(audio);
        reloadAndWait(vm);
        QCOMPARE(idsOf(vm.items()), expected);
        // Nothing was selected beforehand, so the reload picks the first visible row. Each data
        // row expects at least one id, which first() needs.
        QCOMPARE(vm.selectedID(), expected.first());
    }

    void dayGroupsFollowTheZone()
    {
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        reloadAndWait(vm);
        const QList<VoiceDayGroup> groups = vm.dayGroups();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].key, u"today"_qs);
        QCOMPARE(groups[1].key, u"yesterday"_qs);
        QCOMPARE(idsOf(groups[1].items), QStringList {u"late"_qs});
        // Days before yesterday are titled with a date in the default locale, so the expected text
        // is formatted the same way instead of being written out in one language.
        QCOMPARE(groups[2].key, QLocale().toString(QDate(2026, 3, 3), u"MMM d, yyyy"_qs));
    }

    // The night the clocks went back made a day of 25 hours: its last hour is still that day.
    void dayGroupsAndTodayAcrossTheClockChange_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("today");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<QStringList>>("ids");
        const QString older = QLocale().toString(QDate(2026, 10, 24), u"MMM d, yyyy"_qs);
        const QDateTime dayAfter(QDate(2026, 10, 26), QTime(12, 0), kZone);
        // At 20:00 the item from 23:30 still lies ahead, yet it is expected under today: the
        // filter covers the whole calendar day and does not stop at the current time.
        const QDateTime longDay(QDate(2026, 10, 25), QTime(20, 0), kZone);
        QTest::newRow("day groups") << dayAfter << false << QStringList {u"today"_qs, u"yesterday"_qs, older}
                                    << QList<QStringList> {{u"d"_qs}, {u"a"_qs, u"b"_qs}, {u"c"_qs}};
        QTest::newRow("today only") << dayAfter << true << QStringList {u"today"_qs} << QList<QStringList> {{u"d"_qs}};
        QTest::newRow("today only, on the long day")
            << longDay << true << QStringList {u"today"_qs} << QList<QStringList> {{u"a"_qs, u"b"_qs}};
    }
    void dayGroupsAndTodayAcrossTheClockChange()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, today);
        QFETCH(QStringList, keys);
        QFETCH(QList<QStringList>, ids);
        test::FakePlayers players;
        // Items "a" and "b" are 24 hours apart and still share a day. Midnight on the 25th is
        // 22:00 UTC, and 24 hours later it is 23:00 in Berlin, so a day of fixed length would lose
        // "a" at 23:30.
        QVERIFY(VoiceLibraryDatabase::shared().insertAll({
            item(u"d"_qs, QDateTime(QDate(2026, 10, 26), QTime(0, 10), kZone), u"after midnight"_qs),
            item(u"a"_qs, QDateTime(QDate(2026, 10, 25), QTime(23, 30), kZone), u"the long day's last hour"_qs),
            item(u"b"_qs, QDateTime(QDate(2026, 10, 25), QTime(0, 30), kZone), u"the long day's first hour"_qs),
            item(u"c"_qs, QDateTime(QDate(2026, 10, 24), QTime(23, 59), kZone), u"the day before"_qs),
        }));
        VoiceLibraryViewModel::Services changed = services();
        changed.now = [now] { return now; };
        VoiceLibraryViewModel vm(changed);
        vm.setFilterToday(today);
        reloadAndWait(vm);
        QStringList shownKeys;
        QList<QStringList> shownIDs;
        for (const VoiceDayGroup &group : vm.dayGroups()) {
            shownKeys.append(group.key);
            shownIDs.append(idsOf(group.items));
        }
        QCOMPARE(shownKeys, keys);
        QCOMPARE(shownIDs, ids);
    }

    void selectionIsRepaired()
    {
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        vm.setFilterPinned(true);
        // A restored id hidden by the filter still resolves until the reload replaces it.
        vm.setSelectedID(u"older"_qs);
        // The lookup may finish later, so the check is repeated until it holds. value_or supplies
        // an empty item meanwhile, where dereferencing an empty optional would be undefined.
        QTRY_COMPARE(vm.selected().value_or(VoiceItem {}).id, u"older"_qs);
        reloadAndWait(vm);
        QCOMPARE(vm.selectedID(), u"late"_qs);
        // Unpinning the selected item under the pinned filter empties the list and the selection.
        QSignalSpy reloaded(&vm, &VoiceLibraryViewModel::reloaded);
        // togglePin() starts the reload itself, so the test just waits for the signal. The spy has
        // to exist before this call.
        vm.togglePin(*vm.selected());
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(5000));
        QVERIFY(vm.items().isEmpty());
        QVERIFY(!vm.selectedID());
        QVERIFY(!vm.selected());
        QVERIFY(!vm.player().isLoaded());
        vm.setFilterPinned(false);
        reloadAndWait(vm);
        QCOMPARE(vm.selectedID(), u"today"_qs);
        // With the filter off, "late" is the second row again, and its new pin state has come back
        // from the database.
        QVERIFY(!vm.items()[1].pinned);
    }

    void theSelectedItemsAudioIsLoaded()
    {
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        vm.setSelectedID(u"older"_qs);
        reloadAndWait(vm);
        QVERIFY(vm.player().isLoaded());
        QCOMPARE(vm.player().duration(), 1.0);
        // Another item's change reloads the list; the selected recording plays on.
        vm.player().toggle();
        reloadAndWait(vm);
        QVERIFY(vm.player().isPlaying());
        // Still one player after two reloads: reloading must not rebuild the player of an
        // unchanged selection, or playback would stop.
        QCOMPARE(players.made, 1);
        // A text-only item loads nothing rather than keep the previous audio.
        vm.setSelectedID(u"today"_qs);
        vm.loadPlayerForSelection();
        QVERIFY(!vm.player().isLoaded());
    }

    void theNewest500Only()
    {
        test::FakePlayers players;
        QList<VoiceItem> many;
        // One row per minute going back from noon, with numbers padded to three digits. "v500" is
        // the oldest and the one that must be missing, so the list ends at "v499".
        for (int i = 0; i < 501; ++i)
            many.append(item(u"v%1"_qs.arg(i, 3, 10, QLatin1Char('0')), kNow.addSecs(-60 * i), u"note"_qs));
        QVERIFY(VoiceLibraryDatabase::shared().insertAll(many));
        VoiceLibraryViewModel vm(services());
        reloadAndWait(vm);
        QCOMPARE(vm.items().size(), 500);
        QCOMPARE(vm.items().first().id, u"v000"_qs);
        QCOMPARE(vm.items().last().id, u"v499"_qs);
    }

    void aNewerReadSupersedesAnOlderOne()
    {
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        QSignalSpy reloaded(&vm, &VoiceLibraryViewModel::reloaded);
        // The gate is held by another store's long statement while the user types.
        std::latch holding(1);
        std::latch release(1);
        std::thread store([&] {
            MurmelaSQLiteGate::sync([&] {
                holding.count_down();
                release.wait();
            });
        });
        // Without this wait the reads could reach the gate before the thread holds it, and the
        // first one might be published.
        holding.wait();
        vm.setSearchText(u"call"_qs);
        vm.reload();
        vm.setSearchText(u"milk"_qs);
        vm.reload();
        // Both reads wait on the gate; the window is not held up meanwhile.
        QVERIFY(vm.items().isEmpty());
        QCOMPARE(reloaded.count(), 0);
        // The thread must be released before it is joined, since it waits on this latch while
        // holding the gate.
        release.count_down();
        store.join();
        QVERIFY(reloaded.wait(5000));
        // "call" would have given "late", so this is the result of the second read. The extra
        // parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(idsOf(vm.items()), (QStringList {u"today"_qs, u"older"_qs}));
        // Runs the event loop once more, so that a late signal from the superseded read would be
        // counted below.
        QTest::qWait(0);
        QCOMPARE(reloaded.count(), 1);
    }

    void mergeNeedsTwo()
    {
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        reloadAndWait(vm);
        vm.setSelectionMode(true);
        vm.toggleTicked(u"today"_qs);
        // With one tick the merge is refused: a message appears, and selection mode and the tick
        // remain, so one more tick is enough for the next attempt.
        vm.mergeSelected();
        QCOMPARE(vm.message(), AppLanguageStore::shared().t(u"voice.mergeNeedTwo"));
        QVERIFY(vm.selectionMode());
        vm.toggleTicked(u"late"_qs);
        QSignalSpy reloaded(&vm, &VoiceLibraryViewModel::reloaded);
        vm.mergeSelected();
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(10000));
        QCOMPARE(vm.message(), AppLanguageStore::shared().t(u"voice.merged"));
        QVERIFY(!vm.selectionMode());
        QVERIFY(vm.selectedIDs().isEmpty());
        // Three rows less the two merged ones, plus the new one, make two.
        QCOMPARE(idsOf(vm.items()).size(), 2);
        // The texts are joined oldest first with a blank line between them, although "today" was
        // ticked first. The merged item becomes the selection.
        QCOMPARE(vm.selected()->rawText, u"call Anna\n\nbuy milk today"_qs);
        // Selection mode off and on starts with no ticks.
        vm.setSelectionMode(true);
        vm.toggleTicked(u"older"_qs);
        vm.setSelectionMode(false);
        vm.setSelectionMode(true);
        QVERIFY(vm.selectedIDs().isEmpty());
    }

    void copiesRawOrDisplayText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<bool>("copyRaw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("raw keeps its blanks")
            << u"  hello there \n"_qs << u"Hello there."_qs << true << u"  hello there \n"_qs;
        QTest::newRow("display is the trimmed polished text")
            << u"hello"_qs << u"  Hello.  "_qs << false << u"Hello."_qs;
        // The polished text is blank once trimmed, so the raw text takes its place, trimmed as
        // well.
        QTest::newRow("a blank polished text gives the trimmed raw one")
            << u"  hello  "_qs << u"   "_qs << false << u"hello"_qs;
    }

    void copiesRawOrDisplayText()
    {
        QFETCH(QString, raw);
        QFETCH(QString, polished);
        QFETCH(bool, copyRaw);
        QFETCH(QString, expected);
        VoiceLibraryViewModel vm(services());
        VoiceItem copied = item(u"c"_qs, kNow, raw);
        copied.polishedText = polished;
        // The item is passed in directly and was never stored, so copying does not depend on the
        // list or the selection.
        vm.copyText(copied, copyRaw);
        QCOMPARE(m_pasteboard.text(), expected);
        QCOMPARE(vm.message(), AppLanguageStore::shared().t(u"voice.copied"));
    }

    void aCopyWithoutAClipboardIsNotReportedAsCopied()
    {
        VoiceLibraryViewModel::Services none = services();
        // A null pasteboard is a permitted service, and the copy must then report failure.
        none.pasteboard = nullptr;
        VoiceLibraryViewModel vm(none);
        vm.copyText(item(u"c"_qs, kNow, u"text"_qs), false);
        QCOMPARE(vm.message(), AppLanguageStore::shared().t(u"voice.copyFailed"));
    }

    void pinFlipsTheStoredRow()
    {
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        reloadAndWait(vm);
        QSignalSpy reloaded(&vm, &VoiceLibraryViewModel::reloaded);
        vm.togglePin(vm.items().first());
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(5000));
        // Read from the database rather than from the view model, which shows that the flip was
        // stored. A successful pin leaves no message.
        QVERIFY(VoiceLibraryDatabase::shared().item(u"today"_qs)->pinned);
        QVERIFY(!vm.message());
    }

    void deletionDropsTheItemAndItsAudio()
    {
        test::FakePlayers players;
        addThreeDays();
        VoiceLibraryViewModel vm(services());
        reloadAndWait(vm);
        const QString audio = VoiceAudioStore::filePath(u"older.wav"_qs);
        QVERIFY(QFile::exists(audio));
        QSignalSpy reloaded(&vm, &VoiceLibraryViewModel::reloaded);
        vm.deleteItem(*VoiceLibraryDatabase::shared().item(u"older"_qs));
        QVERIFY(!reloaded.isEmpty() || reloaded.wait(5000));
        QCOMPARE(idsOf(vm.items()), (QStringList {u"today"_qs, u"late"_qs}));
        // Checked right after the reload, so the file has to be gone by the time the shorter list
        // is published.
        QVERIFY(!QFile::exists(audio));
        QCOMPARE(vm.message(), AppLanguageStore::shared().t(u"voice.deleted"));
    }

    void processingLeftByAQuitIsReadyAtTheNextOpen()
    {
        VoiceItem running = item(u"run"_qs, kNow, u"text"_qs);
        running.status = VoiceItemStatus::Processing;
        QVERIFY(VoiceLibraryDatabase::shared().insert(running));
        // A new database object over the same fixture stands for the next start of the app. The
        // stored row must survive the swap, with its status back at Ready.
        VoiceLibraryDatabase::replaceShared(std::make_unique<VoiceLibraryDatabase>());
        QCOMPARE(VoiceLibraryDatabase::shared().item(u"run"_qs)->status, VoiceItemStatus::Ready);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceLibraryViewModel)
#include "tst_voicelibraryviewmodel.moc"
