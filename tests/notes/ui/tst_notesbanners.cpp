/*
 * Opens a notes window on a fresh database and checks the two banners above its columns, one for
 * captures waiting in the outbox and one for sync conflicts. The outbox count, the replay and the
 * help links reach the window through functions in an environment that the rig fills and a test
 * may replace before opening. Conflicts travel differently: they are saved in a shared store,
 * whose changes an open window follows. Banner state is mostly checked right after an action,
 * while the note list is read after settle(), since it is loaded through the database queue.
 */
#include <QtTest>

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "account/TeamNotesDraftController.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/store/NotesDraftController.h"
#include "notes/capture/NotesOutbox.h"
#include "notes/ui/window/NotesConflictBanner.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/window/NotesWorkspace.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncConflictStore.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"
#include "../NotesTestSupport.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The outbox tests use the two folders as opposites: a trigger refuses new notes in kWork, while
// those in kInbox go through.
const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kWork = QString::fromLatin1(NotesDatabase::kWorkFolderID);

NotesSyncPayload::Note conflict(const QString &id, const QString &title)
{
    return cloudConflict(id, title);
}

// Identifiers and titles are numbered from 0, so entries stay distinct: a count of 2 gives c0 and
// c1. A count of 0 gives an empty list.
QList<NotesSyncPayload::Note> conflicts(int count)
{
    QList<NotesSyncPayload::Note> list;
    for (int index = 0; index < count; ++index)
        list.append(conflict(QStringLiteral("c%1").arg(index), QStringLiteral("Cloud %1").arg(index)));
    return list;
}

// Called before opening, it sets what the window finds at its start; called with the window open,
// it plays the part of a sync that kept conflicts.
void storeConflicts(const QList<NotesSyncPayload::Note> &list)
{
    SyncConflictStore::save(QLatin1String(SyncConflictStore::kNotesKey), list);
}

// Keeps the store's own order, so a test that compares the whole list without caring for order
// sorts it first.
QStringList listedTitles(const NotesStore &store)
{
    QStringList titles;
    for (const NoteItem &note : store.notes())
        titles.append(note.title);
    return titles;
}

// A notes window on a fresh database whose outbox count, replay and help links the test controls.
struct BannerRig
{
    // Both controllers share one registry and get an interval of an hour, far longer than a test
    // runs, so nothing they time by it comes due in between.
    BannerRig()
        : drafts(std::chrono::hours(1), registry)
        , teamDrafts(std::chrono::hours(1), registry)
    {
        env.db = f.db.get();
        env.drafts = &drafts;
        env.teamDrafts = &teamDrafts;
        // No base URL, so the store is given no server address to work with.
        env.storeServices.baseURL = [] { return std::optional<QString>(); };
        env.storeServices.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
        env.storeServices.refreshSyncStatus = [] {};
        // Finishes at once, so a search has no delay to wait out.
        env.storeServices.searchDelay = []() -> QCoro::Task<void> { co_return; };
        env.storeServices.postNotesChanged = [](const std::optional<QString> &) {};
        // Reads the member at each call. Changing it tells nobody, though: an open window learns
        // of it through a notification or a retry.
        env.outboxPendingCount = [this] { return pending; };
        // Looks the function up when called, so a test can set it after the window is open. The
        // check is needed because calling an empty std::function throws; without a replay the
        // answer is 0 written.
        env.drainOutbox = [this] { return drain ? drain() : 0; };
        env.openHelpArticle = [this](const QString &category, const QString &slug) {
            opened.append(category + QLatin1Char('/') + slug);
        };
    }

    // Tests that replace functions in the environment do so before this call. The window is given
    // a fixed size and really shown, since the tests read geometry and visibility, and it is
    // settled so that the first load is over on return.
    NotesView &open()
    {
        view = std::make_unique<NotesView>(env);
        view->resize(1200, 700);
        view->show();
        settle();
        return *view;
    }

    // Each round passes an empty job through the database gate, then delivers the events that
    // finished work has posted. Those events can start further database work, which is why one
    // round is not enough. Twelve is a fixed bound, not a test for idleness, so a longer chain of
    // steps would need more.
    void settle()
    {
        for (int round = 0; round < 12; ++round) {
            runTask(MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
    }

    NotesFixture f;
    // Declared ahead of the two controllers because members are built in this order and both
    // receive the registry in the constructor.
    DirtyStateRegistry registry;
    NotesDraftController drafts;
    TeamNotesDraftController teamDrafts;
    // Holds pointers to the rig's members and lambdas that capture the rig, so the rig has to stay
    // at one address; the tests keep it behind a unique_ptr.
    NotesView::Environment env;
    int pending = 0;
    std::function<int()> drain;
    QStringList opened;
    // Declared last and so destroyed first, before the controllers and the database that the
    // environment points to.
    std::unique_ptr<NotesView> view;
};

} // namespace

class TestNotesBanners : public QObject
{
    Q_OBJECT

    std::unique_ptr<BannerRig> m_rig;

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no row inherits a window,
    // a count or a database from the one before.
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<BannerRig>();
    }
    void cleanup()
    {
        // The window goes first, so the changes of locale and language below do not reach a live
        // view.
        m_rig.reset();
        QLocale::setDefault(QLocale::c());
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }

    // Each banner shows exactly while there is something to show; the outbox one stands first.
    void theBannersFollowTheWindowState_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("conflicts");
        QTest::newRow("neither") << 0 << 0;
        QTest::newRow("outbox only") << 2 << 0;
        QTest::newRow("conflicts only") << 0 << 1;
        QTest::newRow("both") << 3 << 2;
    }
    void theBannersFollowTheWindowState()
    {
        QFETCH(int, pending);
        QFETCH(int, conflicts);
        m_rig->pending = pending;
        // The leading :: is needed because the fetched variable of the same name hides the
        // function.
        storeConflicts(::conflicts(conflicts));
        NotesView &view = m_rig->open();

        QCOMPARE(view.outboxBanner()->isVisible(), pending > 0);
        QCOMPARE(view.conflictBanner()->isVisible(), conflicts > 0);
        // The window's own list is checked next to the banner, so a banner that is visible for the
        // wrong reason does not pass.
        QCOMPARE(view.notesConflicts().size(), conflicts);
        if (pending > 0)
            QCOMPARE(view.outboxBanner()->message(), QStringLiteral("Captures waiting to be saved: %1").arg(pending));
        if (pending > 0 && conflicts > 0)
            QVERIFY(view.outboxBanner()->geometry().bottom() < view.conflictBanner()->geometry().top());
        // An empty bar takes no room above the columns.
        if (pending == 0 && conflicts == 0)
            QCOMPARE(view.workspace()->mapTo(&view, QPoint(0, 0)).y(), 0);

        // The outbox changing while the window is open brings the banner in or takes it away.
        m_rig->pending = pending > 0 ? 0 : 4;
        // Each row is turned around: 0 waiting becomes 4, while 2 or 3 become 0. The post is
        // needed because assigning the count notifies nobody, and the checks below follow without
        // settling.
        NotificationCenter::shared().post(QLatin1String(NotesOutbox::kChangedNotification), {});
        QCOMPARE(view.outboxBanner()->isVisible(), pending == 0);
        QCOMPARE(view.outboxPendingCount(), m_rig->pending);
    }

    // The count in the title is written the UI language's way, whatever the system's locale.
    void theConflictTitleCountsInTheUiLanguage_data()
    {
        // Each system locale groups digits the opposite way from the UI language, so a title
        // written with the default locale fails in both rows: 1.200 in the first, 1,200 in the
        // second.
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("title");
        QTest::newRow("en on a German system")
            << AppLanguage::En << QLocale(QLocale::German) << QStringLiteral("Sync conflicts in notes: 1,200");
        QTest::newRow("de on an English system")
            << AppLanguage::De << QLocale(QLocale::English) << QStringLiteral("Sync-Konflikte in Notizen: 1.200");
    }
    void theConflictTitleCountsInTheUiLanguage()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QLocale, system);
        QFETCH(QString, title);
        // Set before the window is opened, so the title is first written with the two locales
        // already in disagreement.
        QLocale::setDefault(system);
        AppLanguageStore::shared().setLanguage(language, false);
        // The count has to be above 999, or no group separator would appear and the rows could not
        // tell the locales apart.
        storeConflicts(conflicts(1200));
        NotesView &view = m_rig->open();
        QCOMPARE(view.conflictBanner()->title(), title);
        // Every entry has its line; there is no limit.
        QCOMPARE(view.conflictBanner()->lines().size(), 1200);
    }

    // One line per entry in list order; an empty cloud title reads as untitled, and a title is
    // shown as the text it is.
    void eachConflictHasItsLine()
    {
        // Three cases in one list: an ordinary title, a missing one and one containing markup. The
        // middle entry must keep its place and not be skipped.
        storeConflicts({conflict(QStringLiteral("a"), QStringLiteral("Plan")), conflict(QStringLiteral("b"), QString()),
            conflict(QStringLiteral("c"), QStringLiteral("<b>bold</b>"))});
        NotesView &view = m_rig->open();
        QCOMPARE(view.conflictBanner()->lines(),
            QStringList({QStringLiteral("\u2022 Plan"), QStringLiteral("\u2022 Untitled"),
                QStringLiteral("\u2022 <b>bold</b>")}));
        // The comparison above sees the strings but not how they are drawn, so the labels are
        // checked separately for rich text.
        for (QLabel *line : view.conflictBanner()->findChildren<QLabel *>())
            QVERIFY(line->textFormat() != Qt::RichText);
    }

    // Review opens the conflict sheet; each help link opens its own article.
    void theBannerButtonsReachTheirTargets()
    {
        // Answers with a bare dialog for the conflict sheet and with null for other sheets, so a
        // button that asks for the wrong sheet gets none. The view is the dialog's parent and
        // deletes it.
        m_rig->env.makeSheet = [](NotesView &view, NotesSheet sheet) -> QDialog * {
            return sheet == NotesSheet::conflicts ? new QDialog(&view) : nullptr;
        };
        m_rig->pending = 1;
        storeConflicts(conflicts(1));
        NotesView &view = m_rig->open();
        view.outboxBanner()->helpButton()->click();
        view.conflictBanner()->helpButton()->click();
        // Both clicks are compared together as category/slug in click order, so swapped or doubled
        // links fail too.
        QCOMPARE(m_rig->opened,
            QStringList({QStringLiteral("troubleshooting/sync-outbox"), QStringLiteral("notes/sync-conflicts")}));
        view.conflictBanner()->reviewButton()->click();
        QVERIFY(view.showsSheet(NotesSheet::conflicts));
    }

    // Done asks first: cancelled, every cloud version stays for review. Confirmed, it drops the
    // stored conflicts, tells the other observers and hides the banner; a later sync that keeps
    // new conflicts shows it again.
    void dismissDropsTheConflictsUntilTheNextSyncKeepsSome()
    {
        storeConflicts(conflicts(2));
        NotesView &view = m_rig->open();
        QObject observer;
        int changes = 0;
        // Registered after the conflicts were saved, so the count starts at 0 and covers just what
        // the dismissal does. The observer is separate from the window, as another part of the
        // program would be.
        NotificationCenter::shared().observe(
            QLatin1String(SyncConflictStore::kChangedNotification), &observer, [&](const QVariantMap &) { ++changes; });

        const QString question = QStringLiteral("notes.conflicts.dismissConfirm");
        view.conflictBanner()->dismissButton()->click();
        QVERIFY(shownNotesQuestion(&view, question));
        // The refusal comes first because it must leave everything as it was; the confirmed run
        // below then starts from the same two conflicts.
        QVERIFY(answerNotesQuestion(&view, question, false));
        QCOMPARE(changes, 0);
        QCOMPARE(view.notesConflicts().size(), 2);
        QVERIFY(view.conflictBanner()->isVisible());

        view.conflictBanner()->dismissButton()->click();
        QVERIFY(answerNotesQuestion(&view, question, true));
        // One notification for the whole dismissal, not one per conflict: two entries go and the
        // count rises by 1.
        QCOMPARE(changes, 1);
        // The stored key itself has to be gone; an empty list left under it would fail here.
        QVERIFY(!UserDefaults::shared().contains(QLatin1String(SyncConflictStore::kNotesKey)));
        QVERIFY(view.notesConflicts().isEmpty());
        QVERIFY(!view.conflictBanner()->isVisible());

        // Saved while the window is open, and the banner is checked without settling: the save
        // alone has to bring it back, listing the new entry and none of the dismissed ones.
        storeConflicts({conflict(QStringLiteral("n"), QStringLiteral("New"))});
        QCOMPARE(view.notesConflicts().size(), 1);
        QVERIFY(view.conflictBanner()->isVisible());
        QCOMPARE(view.conflictBanner()->lines(), QStringList {QStringLiteral("\u2022 New")});
    }

    // Retry takes the new count either way, and reloads the note list only when a capture was
    // written (here the replay writes its notes without announcing them).
    void retryReloadsOnlyWhenACaptureWasWritten_data()
    {
        // Both rows start from 3 waiting captures, and written plus left add up to 3.
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("left");
        QTest::newRow("two of three written") << 2 << 1;
        QTest::newRow("none written") << 0 << 3;
    }
    void retryReloadsOnlyWhenACaptureWasWritten()
    {
        QFETCH(int, written);
        QFETCH(int, left);
        m_rig->pending = 3;
        NotesView &view = m_rig->open();
        QVERIFY(view.store().notes().isEmpty());
        // Set after the window has loaded its empty list. The extra note is written in both rows,
        // so finding it listed means a reload took place, and its absence means none did.
        m_rig->drain = [&] {
            for (int index = 0; index < written; ++index)
                m_rig->f.note(QStringLiteral("Replayed %1").arg(index));
            // A note the store was not told about: only a reload lists it.
            m_rig->f.note(QStringLiteral("Unannounced"));
            // The remaining count and the returned number are separate signals: the banner takes
            // the first, the reload depends on the second.
            m_rig->pending = left;
            return written;
        };
        view.outboxBanner()->retryButton()->click();
        // The count is up to date as soon as the click returns; the list is not, so it is read
        // after settling.
        QCOMPARE(view.outboxPendingCount(), left);
        QCOMPARE(view.outboxBanner()->message(), QStringLiteral("Captures waiting to be saved: %1").arg(left));
        QVERIFY(view.outboxBanner()->isVisible());
        // Needed in the row without a reload as well: it gives a mistaken one the time to show up.
        m_rig->settle();
        QCOMPARE(listedTitles(view.store()).contains(QStringLiteral("Unannounced")), written > 0);
    }

    // With the real outbox: the captures that can be written become notes in the list, and the
    // one the database still refuses keeps the banner, with the smaller count.
    void retryOfTheOutboxWritesWhatItCan()
    {
        NotesOutbox outbox(*m_rig->f.db);
        // Makes the database itself refuse, for one folder. The trigger is on the notes table, so
        // queueing a capture for that folder still succeeds, and the refusal comes when the replay
        // tries to write the note.
        QVERIFY(m_rig->f.raw().exec(QStringLiteral("CREATE TRIGGER refuse_work BEFORE INSERT ON notes WHEN "
                                                   "NEW.folder_id = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                        .arg(kWork)));
        QVERIFY(outbox.enqueue(NotesOutboxKind::voiceCapture, QStringLiteral("first"), kInbox));
        // Placed between two captures that can be written, so "third" reaches the list only if the
        // replay goes on past a refusal.
        QVERIFY(outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("refused"), kWork));
        QVERIFY(outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("third"), kInbox));
        NotesDatabase *db = m_rig->f.db.get();
        // A new outbox object is made for each call, so the count comes from the database and not
        // from an object's memory. The captured pointer stays valid because the rig owns the
        // database longer than the window.
        m_rig->env.outboxPendingCount = [db] { return int(NotesOutbox(*db).pendingCount()); };
        m_rig->env.drainOutbox = [db] { return NotesCaptureIngest(*db).drainOutbox(); };
        NotesView &view = m_rig->open();
        QCOMPARE(view.outboxBanner()->message(), QStringLiteral("Captures waiting to be saved: 3"));

        view.outboxBanner()->retryButton()->click();
        // Of the 3 captures two were written, so 1 is left.
        QCOMPARE(view.outboxPendingCount(), 1);
        QCOMPARE(view.outboxBanner()->message(), QStringLiteral("Captures waiting to be saved: 1"));
        QVERIFY(view.outboxBanner()->isVisible());
        m_rig->settle();
        QStringList titles = listedTitles(view.store());
        // Sorted because the order of the list is not the point here; the full comparison also
        // shows that "refused" did not get in.
        titles.sort();
        QCOMPARE(titles, QStringList({QStringLiteral("first"), QStringLiteral("third")}));
    }

    // Retry pressed again and again while the store refuses a capture for itself: the banner
    // keeps it, and from its seventh refusal on lists it as failed with its words, to copy or to
    // discard (which leaves the words on the clipboard). Nothing is dropped behind the user.
    void aCaptureThatKeepsFailingStaysInTheBannerWithItsWords()
    {
        // The same refusal as in the test above, but with a single capture that can never be
        // written, so each retry adds one more failed attempt to it.
        QVERIFY(m_rig->f.raw().exec(QStringLiteral("CREATE TRIGGER refuse_work BEFORE INSERT ON notes WHEN "
                                                   "NEW.folder_id = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                        .arg(kWork)));
        NotesDatabase *db = m_rig->f.db.get();
        const QString words = QStringLiteral("Call the dentist about the crown");
        QVERIFY(NotesOutbox(*db).enqueue(NotesOutboxKind::voiceCapture, words, kWork));
        m_rig->env.outboxPendingCount = [db] { return int(NotesOutbox(*db).pendingCount()); };
        m_rig->env.drainOutbox = [db] { return NotesCaptureIngest(*db).drainOutbox(); };
        // Turns outbox entries into the pairs of identifier and words that the banner lists; the
        // identifier is what comes back when an entry is discarded.
        m_rig->env.failedOutboxEntries = [db] {
            QList<CaptureOutboxFailedEntry> entries;
            for (const NotesOutboxEntry &entry : NotesOutbox(*db).failedEntries())
                entries.append({entry.id, entry.text});
            return entries;
        };
        m_rig->env.discardOutboxEntry = [db](const QString &id) { NotesOutbox(*db).remove(id); };
        NotesView &view = m_rig->open();
        CaptureOutboxBanner *banner = view.outboxBanner();
        const QString name = banner->objectName();

        // Ten presses cross the limit and go on past it: presses 1 to 6 expect no failed entry, 7
        // to 10 expect one. The last three show that the entry is neither listed twice nor dropped
        // later.
        for (int press = 1; press <= 10; ++press) {
            banner->retryButton()->click();
            QCOMPARE(view.outboxPendingCount(), 1);
            QVERIFY(banner->isVisible());
            QCOMPARE(banner->failedEntries().size(), press >= NotesOutbox::kFailedAttempts ? 1 : 0);
        }
        QCOMPARE(banner->failedEntries().first().text, words);
        // Lets pending layout and events through before the entry's buttons are looked up and
        // checked for visibility.
        m_rig->settle();
        auto *copy = banner->findChild<QPushButton *>(name + QStringLiteral(".copy"));
        QVERIFY(copy && copy->isVisible());
        // Emptied first, so the words found afterwards can come from nothing but this click.
        QGuiApplication::clipboard()->clear();
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), words);
        QCOMPARE(view.outboxPendingCount(), 1);

        // Emptied again because the copy left the same words there; otherwise a discard that
        // copies nothing would pass.
        QGuiApplication::clipboard()->clear();
        banner->findChild<QPushButton *>(name + QStringLiteral(".discard"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), words);
        // Here the capture does leave the outbox, which also removes the last reason for the
        // banner to show.
        QCOMPARE(view.outboxPendingCount(), 0);
        QVERIFY(banner->failedEntries().isEmpty());
        QVERIFY(!banner->isVisible());
    }
};

MURMELA_TEST_MAIN(TestNotesBanners)
#include "tst_notesbanners.moc"
