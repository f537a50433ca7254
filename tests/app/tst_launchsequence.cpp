#include <QtTest>

#include <cerrno>
#include <semaphore>

#include <unistd.h>

#include <QPlainTextEdit>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "base/NotificationCenter.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "clipboard/ClipboardDatabase.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/capture/NotesCaptureStructuring.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "notes/ui/window/NotesView.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/LocalDatabase.h"
#include "voice/store/VoiceLibraryDatabase.h"
#include "IdleDictationService.h"
#include "LaunchSteps.h"
#include "storage/StorageTestSupport.h"
#include "support/SQLiteFiles.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "../notes/NotesTestSupport.h"

using murmela::AppDelegate;
using murmela::StartupMigration;
using murmela::WindowSlot;

namespace {

// The launch order, step by step, as the application shell's description gives it.
const QStringList kBeforeLaunch {
    QStringLiteral("window restoration off"),
    QStringLiteral("permission check switch"),
    QStringLiteral("single instance"),
    QStringLiteral("shared delegate"),
    QStringLiteral("activation policy"),
    QStringLiteral("services provider"),
    QStringLiteral("status item"),
};
const QStringList kAfterLaunch {
    QStringLiteral("shared delegate again"),
    QStringLiteral("notification preferences"),
    QStringLiteral("start-up migration"),
    QStringLiteral("permission re-probe in 1 s"),
    QStringLiteral("language store"),
    QStringLiteral("help articles"),
    QStringLiteral("appearance store"),
    QStringLiteral("application icon"),
    QStringLiteral("notification authorisation"),
    QStringLiteral("main menu"),
    QStringLiteral("status item checks"),
    QStringLiteral("hand-over observers"),
    QStringLiteral("dictation coordinator"),
    QStringLiteral("clipboard history"),
    QStringLiteral("capture observers"),
    QStringLiteral("history retention"),
    QStringLiteral("coordinator starts hotkey capture"),
    QStringLiteral("self-test runners"),
    QStringLiteral("notes hotkeys and indexers"),
    QStringLiteral("first window"),
    QStringLiteral("store maintenance"),
    QStringLiteral("background work"),
    QStringLiteral("sign-in observer"),
    QStringLiteral("service health"),
    QStringLiteral("resilience monitor and update check"),
    QStringLiteral("start-up log lines"),
    QStringLiteral("ad hoc signing hints"),
    QStringLiteral("welcome notification"),
    QStringLiteral("microphone request"),
    QStringLiteral("permission polling"),
    QStringLiteral("permission re-probe schedule"),
    QStringLiteral("re-exec re-probe"),
    QStringLiteral("wake observer"),
    QStringLiteral("sign-in menu observer"),
};

// Replaces every step except `keep` with one that records its name and goes on.
void record(AppDelegate &delegate, QStringList &ran, const QStringList &keep = {})
{
    murmela::test::replaceLaunchSteps(delegate, keep, [&ran](const QString &name) {
        return [&ran, name] {
            ran.append(name);
            return true;
        };
    });
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The only copy running, with its start-up alerts recorded in `alerts`.
murmela::AppServices firstCopyServices(std::vector<StartupMigration::Failure> &alerts)
{
    murmela::AppServices services;
    services.activateExistingOrClaim = [](const QStringList &) { return true; };
    services.showStartupMigrationFailure = [&alerts](StartupMigration::Failure shown) { alerts.push_back(shown); };
    return services;
}

// The dictation service of a launch: counts the starts of its hotkey capture.
class HotkeyCount final : public murmela::test::IdleDictationService
{
public:
    explicit HotkeyCount(int &starts)
        : m_starts(starts)
    {
    }
    void start() override { ++m_starts; }
    void restartHotkey() override { }

private:
    int &m_starts;
};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readLog()
{
    murmela::MurmelaLog::flush();
    return QString::fromUtf8(bytesOf(murmela::MurmelaLog::logFilePath()));
}

int cloudIdIndexes(const QString &path)
{
    return murmela::test::SQLiteFiles::value(
        path, "SELECT count(*) FROM sqlite_master WHERE name = 'idx_history_cloud_id'")
        .toInt();
}

// What waits for the stores where they open after a new version's copy: what needs them, and
// what would show a start that may yet fail.
const QStringList kStoreSteps {QStringLiteral("clipboard history"), QStringLiteral("capture observers"),
    QStringLiteral("history retention"), QStringLiteral("self-test runners"),
    QStringLiteral("notes hotkeys and indexers"), QStringLiteral("first window"), QStringLiteral("store maintenance"),
    QStringLiteral("background work"), QStringLiteral("sign-in observer"),
    QStringLiteral("resilience monitor and update check"), QStringLiteral("start-up log lines"),
    QStringLiteral("welcome notification"), QStringLiteral("wake observer"), QStringLiteral("sign-in menu observer")};

// The launch steps that open and migrate the stores; the others only record their names.
const QStringList kMigrationSteps {QStringLiteral("single instance"), QStringLiteral("start-up migration")};

// The stores of the next home or start, not of a test or start before.
void closeSharedStores()
{
    murmela::LocalDatabase::replaceShared(nullptr);
    murmela::NotesDatabase::replaceShared(nullptr);
    murmela::ClipboardDatabase::replaceShared(nullptr);
    murmela::VoiceLibraryDatabase::replaceShared(nullptr);
}

// The earlier version's start made every store's tables and one history entry; the update's
// layout has an index it did not, and the earlier version's copy is the last one marked.
void leaveAMigrationPending(std::vector<StartupMigration::Failure> &alerts)
{
    using murmela::MurmelaSQLiteBackup;
    closeSharedStores();
    {
        AppDelegate earlier(firstCopyServices(alerts));
        QVERIFY(murmela::test::launchOnly(earlier, kMigrationSteps));
        murmela::LocalDatabase::shared().insertHistory(
            QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("kept"));
    }
    closeSharedStores();
    QVERIFY(murmela::test::SQLiteFiles::exec(
        MurmelaSQLiteBackup::databasePath(), "DROP INDEX idx_history_cloud_id; PRAGMA wal_checkpoint(TRUNCATE);"));
    murmela::UserDefaults::shared().setValue(QLatin1String(MurmelaSQLiteBackup::kVersionKey), QStringLiteral("0.9"));
    murmela::UserDefaults::shared().sync();
}

// The backup made before the migration: whole, checked, of the layout before it.
void verifyTheBackupBeforeTheMigration()
{
    using murmela::MurmelaSQLiteBackup;
    MurmelaSQLiteBackup::waitForBackgroundCheck();
    const QString backup = MurmelaSQLiteBackup::backupPath();
    QVERIFY(readLog().contains(QStringLiteral("SQLite backup → murmela.sqlite.bak (checked)")));
    QCOMPARE(cloudIdIndexes(backup), 0);
    QCOMPARE(murmela::test::SQLiteFiles::value(backup, "PRAGMA integrity_check;"), QStringLiteral("ok"));
    QCOMPARE(murmela::test::SQLiteFiles::value(backup, "SELECT group_concat(polished_text) FROM history"),
        QStringLiteral("kept"));
}

} // namespace

class TestLaunchSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsRunInTheDescribedOrder()
    {
        murmela::test::TempHome home;
        AppDelegate delegate({});
        QCOMPARE(delegate.beforeLaunch().names(), kBeforeLaunch);
        QCOMPARE(delegate.afterLaunch().names(), kAfterLaunch);

        QStringList ran;
        record(delegate, ran);
        QCOMPARE(delegate.applicationWillFinishLaunching({QStringLiteral("murmela")}), std::nullopt);
        QCOMPARE(delegate.applicationDidFinishLaunching(), std::nullopt);
        QCOMPARE(ran, kBeforeLaunch + kAfterLaunch);
    }

    void aSecondCopyStopsBeforeTheStatusItem()
    {
        murmela::test::TempHome home;
        murmela::AppServices services;
        services.activateExistingOrClaim = [](const QStringList &) { return false; };
        AppDelegate delegate(std::move(services));
        QStringList ran;
        record(delegate, ran, {QStringLiteral("single instance")});
        QCOMPARE(delegate.applicationWillFinishLaunching({QStringLiteral("murmela")}), 0);
        QCOMPARE(ran, kBeforeLaunch.mid(0, 2));
        QVERIFY(!QFileInfo::exists(murmela::Paths::dataDir() + QStringLiteral("/config.json")));
    }

    // A sign-in or sign-out is followed from the "sign-in menu observer" step on: the menus are
    // renewed and the Self glance refreshed; without the step the change passes unheard.
    void signInChangesAreHeardOnceTheirStepRan_data()
    {
        QTest::addColumn<bool>("observerRuns");
        QTest::addColumn<int>("glanceRefreshes");
        QTest::newRow("observer step ran") << true << 1;
        QTest::newRow("observer step skipped") << false << 0;
    }

    void signInChangesAreHeardOnceTheirStepRan()
    {
        QFETCH(bool, observerRuns);
        QFETCH(int, glanceRefreshes);
        murmela::test::TempHome home;
        std::vector<StartupMigration::Failure> alerts;
        AppDelegate delegate(firstCopyServices(alerts));
        int refreshes = 0;
        delegate.shellHooks().refreshSelfBriefMenuGlance = [&refreshes] { ++refreshes; };
        QStringList keep {QStringLiteral("single instance")};
        if (observerRuns)
            keep.append(QStringLiteral("sign-in menu observer"));
        QVERIFY(murmela::test::launchOnly(delegate, keep));
        const qint64 revision = delegate.menuState().revision();

        murmela::NotificationCenter::shared().post(QLatin1String(murmela::AuthStore::kAuthChanged));
        QCOMPARE(refreshes, glanceRefreshes);
        QCOMPARE(delegate.menuState().revision() > revision, observerRuns);
    }

    // The desktop's link registration and the capture requests are wired each by its own step and
    // by no other: a request posted before its step ran passes unheard.
    void linkRegistrationAndCaptureRequestsFollowTheirSteps_data()
    {
        QTest::addColumn<bool>("servicesProviderRuns");
        QTest::addColumn<bool>("captureObserversRun");
        QTest::newRow("neither step") << false << false;
        QTest::newRow("services provider only") << true << false;
        QTest::newRow("capture observers only") << false << true;
        QTest::newRow("both steps") << true << true;
    }

    void linkRegistrationAndCaptureRequestsFollowTheirSteps()
    {
        QFETCH(bool, servicesProviderRuns);
        QFETCH(bool, captureObserversRun);
        murmela::test::TempHome home;
        std::vector<StartupMigration::Failure> alerts;
        murmela::AppServices services = firstCopyServices(alerts);
        int registrations = 0;
        services.registerLinkHandler = [&registrations] { ++registrations; };
        AppDelegate delegate(std::move(services));
        QStringList saved;
        delegate.shellHooks().handleSaveTextCapture
            = [&saved](const QString &text, const std::optional<QString> &) { saved.append(text); };
        QStringList keep {QStringLiteral("single instance")};
        if (servicesProviderRuns)
            keep.append(QStringLiteral("services provider"));
        if (captureObserversRun)
            keep.append(QStringLiteral("capture observers"));
        QVERIFY(murmela::test::launchOnly(delegate, keep));

        murmela::NotificationCenter::shared().post(
            QStringLiteral("murmela.saveNoteText"), {{QStringLiteral("text"), QStringLiteral("a line")}});
        QCOMPARE(registrations, servicesProviderRuns ? 1 : 0);
        QCOMPARE(saved, captureObserversRun ? QStringList {QStringLiteral("a line")} : QStringList {});
    }

    void failedMigrationShowsTheAlertAndStops()
    {
        murmela::test::TempHome home;
        writeFile(murmela::Paths::dataDir() + QStringLiteral("/config.json"), "{ broken");
        writeFile(murmela::Paths::dataDir() + QStringLiteral("/config.json.bak"), "also broken");

        std::vector<StartupMigration::Failure> alerts;
        AppDelegate delegate(firstCopyServices(alerts));
        QStringList ran;
        const QStringList real {QStringLiteral("single instance"), QStringLiteral("start-up migration")};
        record(delegate, ran, real);

        QCOMPARE(delegate.applicationWillFinishLaunching({QStringLiteral("murmela")}), std::nullopt);
        QCOMPARE(delegate.applicationDidFinishLaunching(), 1);
        QCOMPARE(alerts, std::vector {StartupMigration::Failure::configUnreadable});
        // Nothing after the migration has run.
        QCOMPARE(ran.last(), QStringLiteral("notification preferences"));
        QVERIFY(!ran.contains(QStringLiteral("permission re-probe in 1 s")));
    }

    // A file another program holds for good ends a start whose stores open late with the alert
    // alone: no first window, no welcome, no "started" line before it.
    void aFileHeldForGoodEndsTheStartWithTheAlertAlone()
    {
        murmela::test::TempHome home;
        std::vector<StartupMigration::Failure> alerts;
        leaveAMigrationPending(alerts);
        if (QTest::currentTestFailed())
            return;
        murmela::test::RawDb held(murmela::MurmelaSQLiteBackup::databasePath());
        QVERIFY(held.exec("BEGIN EXCLUSIVE; INSERT INTO history (engine, app_name, raw_text, polished_text, "
                          "created_at) VALUES ('local', 'App', 'raw', 'held', '2026-01-01T00:00:00Z');"));

        murmela::AppServices services = firstCopyServices(alerts);
        std::vector<int> exits;
        services.exitApplication = [&exits](int status) { exits.push_back(status); };
        AppDelegate delegate(std::move(services));
        QStringList ran;
        record(delegate, ran, kMigrationSteps);
        QCOMPARE(delegate.applicationWillFinishLaunching({QStringLiteral("murmela")}), std::nullopt);
        delegate.applicationDidFinishLaunching();
        murmela::test::waitForStores();
        QCoreApplication::processEvents();
        QCOMPARE(alerts, std::vector {StartupMigration::Failure::sqliteInUse});
        QCOMPARE(exits, std::vector {1});
        QVERIFY(!delegate.storesOpen());
        // Neither ran, nor will: the start ends here.
        for (const QString &step : kStoreSteps)
            QVERIFY2(!ran.contains(step), qPrintable(step));
        QCOMPARE(delegate.afterLaunch().deferredNames(), kStoreSteps);
        closeSharedStores();
    }

    // The account comes up before the migration (the status item asks for it), yet the database
    // stays closed until the guard has put the backup in place of a damaged file.
    void damagedDatabaseIsRepairedBeforeAnyStoreOpensIt()
    {
        murmela::test::TempHome home;
        const QString database = murmela::Paths::dataDir() + QStringLiteral("/murmela.sqlite");
        {
            murmela::LocalDatabase earlier(murmela::Paths::dataDir(), QStringLiteral("1"));
            earlier.insertHistory(
                QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("kept"));
        }
        QVERIFY(QFile::copy(database, database + QStringLiteral(".bak")));
        writeFile(database, QByteArray(8192, 'x'));
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();

        std::vector<StartupMigration::Failure> alerts;
        AppDelegate delegate(firstCopyServices(alerts));
        QStringList ran;
        record(delegate, ran, {QStringLiteral("single instance"), QStringLiteral("start-up migration")});
        QCOMPARE(delegate.applicationWillFinishLaunching({QStringLiteral("murmela")}), std::nullopt);
        delegate.accountSession();
        QCOMPARE(delegate.applicationDidFinishLaunching(), std::nullopt);
        // The repaired file is a new version's to migrate: the stores open after its copy.
        murmela::test::waitForStores();
        QVERIFY(alerts.empty());
        QCOMPARE(murmela::LocalDatabase::shared().recentHistory(10).size(), 1);
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
    }

    // The notes store the migration opens keeps the wiki-link index of every note it writes.
    void migratedNotesStoreIndexesWikiLinks()
    {
        murmela::test::TempHome home;
        std::vector<StartupMigration::Failure> alerts;
        AppDelegate delegate(firstCopyServices(alerts));
        QVERIFY(murmela::test::launchOnly(
            delegate, {QStringLiteral("single instance"), QStringLiteral("start-up migration")}));
        QVERIFY(alerts.empty());
        murmela::NotesDatabase &notes = murmela::NotesDatabase::shared();
        const QString inbox = QString::fromLatin1(murmela::NotesDatabase::kInboxID);
        const auto target = notes.createNote(inbox, QStringLiteral("Plan"), QStringLiteral("body"));
        const auto source = notes.createNote(inbox, QStringLiteral("S"), QStringLiteral("see [[plan]]"));
        QVERIFY(target && source);
        QCOMPARE(notes.backlinkNoteIDs(*target), QStringList {source->id});
        murmela::NotesDatabase::replaceShared(nullptr);
    }

    // Once the store is open, the structuring of a capture reads the application: signed out, the
    // local heuristic structures the note.
    void capturesAreStructuredOnceTheStoreIsOpen()
    {
        murmela::test::TempHome home;
        std::vector<StartupMigration::Failure> alerts;
        AppDelegate delegate(firstCopyServices(alerts));
        QVERIFY(murmela::test::launchOnly(
            delegate, {QStringLiteral("single instance"), QStringLiteral("start-up migration")}));
        const murmela::NotesAssistEnvironment &environment = murmela::NotesAssistEnvironment::current();
        QCOMPARE(environment.apiBaseURL(), delegate.configStore().config().apiBaseURL);
        QVERIFY(!environment.isLoggedIn());
        murmela::SmartNotesPreferencesStore::setAutoFolder(murmela::NotesAutoFolderMode::off);
        const QString text = QStringLiteral("Errands\n- buy milk");
        const auto note = murmela::NotesDatabase::shared().createNote(
            QString::fromLatin1(murmela::NotesDatabase::kInboxID), QStringLiteral("Errands"), text);
        QVERIFY(note);
        murmela::test::runTask(murmela::NotesCaptureStructuring::structureCapturedNote(note->id, text));
        const auto structured = murmela::NotesDatabase::shared().note(note->id);
        QCOMPARE(structured->body, QStringLiteral("Errands"));
        QCOMPARE(structured->checklist.size(), 1);
        murmela::NotesAssistEnvironment::install({});
        murmela::NotesDatabase::replaceShared(nullptr);
    }

    // The stop sequence saves the note editor's unsaved draft, through the controller the
    // notes section registered.
    void stopSequenceFlushesTheNotesDraft()
    {
        murmela::test::TempHome home;
        std::vector<StartupMigration::Failure> alerts;
        AppDelegate delegate(firstCopyServices(alerts));
        QVERIFY(murmela::test::launchOnly(delegate, {QStringLiteral("shared delegate")}));
        murmela::SectionSaveCoordinator *registered
            = murmela::DirtyStateRegistry::shared().coordinator(murmela::NavigationSection::Notes);
        QVERIFY(registered);
        murmela::NotesDraftController &controller = murmela::NotesDraftController::shared();
        QCOMPARE(registered, &controller);

        QList<murmela::NoteItem> saved;
        murmela::NoteItem note;
        note.id = QStringLiteral("n1");
        note.title = QStringLiteral("Groceries");
        controller.bind(note, [&saved](const murmela::NoteItem &item) {
            saved.append(item);
            return true;
        });
        note.body = QStringLiteral("milk");
        controller.updateDraft(note);
        delegate.applicationWillTerminate();
        QCOMPARE(saved, QList {note});
        QVERIFY(controller.dirtyState().isClean());
        controller.unbind();
    }

    // Quit with the notes window open: the window's close step saves the words typed a moment ago
    // and lets the draft go before anything is deleted.
    void quitLetsTheNotesWindowSaveBeforeAnythingGoes()
    {
        murmela::test::TempHome home;
        murmela::test::NotesFixture notes;
        std::vector<StartupMigration::Failure> alerts;
        AppDelegate delegate(firstCopyServices(alerts));
        QVERIFY(murmela::test::launchOnly(delegate, {QStringLiteral("shared delegate")}));
        const murmela::NoteItem note = notes.note(QStringLiteral("Groceries"), QStringLiteral("milk"));
        murmela::NotesView::Environment env;
        env.db = notes.db.get();
        env.storeServices.baseURL = [] { return std::optional<QString>(); };
        env.storeServices.tagSmartFolders = [] { return QList<murmela::NotesTagSmartFolder>(); };
        env.storeServices.refreshSyncStatus = [] {};
        env.storeServices.postNotesChanged = [](const std::optional<QString> &) {};
        delegate.windows().setRootFactory(WindowSlot::Notes, [env] { return new murmela::NotesView(env); });
        QWidget *window = delegate.windows().open(WindowSlot::Notes);
        auto *view = window->findChild<murmela::NotesView *>();
        QVERIFY(view);
        for (int round = 0; round < 8; ++round) {
            murmela::test::runTask(murmela::MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
        QVERIFY(view->applyNoteSelection(note.id));
        // The note takes keys once it is read whole.
        murmela::test::settleNotesGate();
        auto *body = view->editor()->findChild<QPlainTextEdit *>();
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, QStringLiteral(" and pears"));

        delegate.applicationWillTerminate();
        QCOMPARE(notes.db->note(note.id)->body, QStringLiteral("milk and pears"));
        murmela::NotesDraftController &drafts = murmela::NotesDraftController::shared();
        QVERIFY(drafts.dirtyState().isClean());
        QVERIFY(!drafts.baseline());
        QCOMPARE(delegate.windows().window(WindowSlot::Notes), window);
    }

    // A new version whose stores migrate the file: the backup copy is made beside the start, held
    // here until the launch is done. The hotkey is taken and the launch ends while the copy is
    // held, nothing writes the file meanwhile, and what needs a store waits for it: the steps that
    // need the stores, a window asked for and a dictation's history entry. A copy that fails lets
    // the stores migrate as before, without a backup.
    void aMigrationWaitsForTheCopyMadeBesideTheStart_data()
    {
        QTest::addColumn<bool>("copyFails");
        QTest::newRow("the copy is made") << false;
        QTest::newRow("the copy fails") << true;
    }

    void aMigrationWaitsForTheCopyMadeBesideTheStart()
    {
        QFETCH(bool, copyFails);
        murmela::test::TempHome home;
        using murmela::MurmelaSQLiteBackup;
        const QString database = MurmelaSQLiteBackup::databasePath();
        std::vector<StartupMigration::Failure> alerts;
        leaveAMigrationPending(alerts);
        if (QTest::currentTestFailed())
            return;
        if (copyFails) {
            // A folder where the copy would go: neither the kernel nor SQLite can write it.
            QVERIFY(QDir().mkpath(MurmelaSQLiteBackup::backupPath() + QStringLiteral(".tmp/x")));
        }
        const QByteArray before = bytesOf(database);

        std::binary_semaphore copying {0};
        std::binary_semaphore release {0};
        MurmelaSQLiteBackup::setKernelCopy(
            [&copying, &release](int from, int to, qint64 size, const std::atomic_bool &) {
                copying.release();
                release.acquire();
                while (size > 0) {
                    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, size_t(size), 0);
                    if (copied <= 0)
                        return copied < 0 ? errno : EIO;
                    size -= copied;
                }
                return 0;
            });
        int hotkeyStarts = 0;
        murmela::AppServices services = firstCopyServices(alerts);
        services.makeCoordinator = [&hotkeyStarts](murmela::ConfigStore &, murmela::AuthStore &) {
            return std::unique_ptr<murmela::DictationService>(std::make_unique<HotkeyCount>(hotkeyStarts));
        };
        AppDelegate delegate(std::move(services));
        QStringList ran;
        record(delegate, ran, kMigrationSteps + QStringList {QStringLiteral("coordinator starts hotkey capture")});
        QCOMPARE(delegate.applicationWillFinishLaunching({QStringLiteral("murmela")}), std::nullopt);
        QCOMPARE(delegate.applicationDidFinishLaunching(), std::nullopt);
        QCOMPARE(hotkeyStarts, 1);
        QCOMPARE(delegate.afterLaunch().deferredNames(), kStoreSteps);
        const QStringList &storeSteps = kStoreSteps;
        for (const QString &step : storeSteps)
            QVERIFY2(!ran.contains(step), qPrintable(step));
        QVERIFY(!delegate.storesOpen());
        QVERIFY(MurmelaSQLiteBackup::startCopyPending());
        // A dictation ends and a window is asked for while the copy is made.
        QVERIFY(!murmela::LocalDatabase::sharedIfOpen());
        murmela::LocalDatabase::whenOpen([](murmela::LocalDatabase &db) {
            db.insertHistory(QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"),
                QStringLiteral("spoken while copying"));
        });
        delegate.showHistory();
        QVERIFY(!delegate.windows().isVisible(WindowSlot::History));
        // The dashboard, as a start without a tray opens it.
        delegate.presentMainWindow(false);
        QVERIFY(!delegate.windows().isVisible(WindowSlot::Main));
        // And a note is sent from outside: kept, and sent again once the observers are in (an
        // observer from now on sees it then, and only then).
        murmela::NotificationCenter::shared().post(
            QStringLiteral("murmela.saveNoteText"), {{QStringLiteral("text"), QStringLiteral("sent while copying")}});
        QStringList sentAgain;
        QObject observer;
        murmela::NotificationCenter::shared().observe(
            QStringLiteral("murmela.saveNoteText"), &observer, [&](const QVariantMap &info) {
                QVERIFY(delegate.storesOpen());
                sentAgain.append(info.value(QStringLiteral("text")).toString());
            });
        if (!copyFails) {
            // The copy holds the file: nothing has written it.
            copying.acquire();
            QCOMPARE(bytesOf(database), before);
            QVERIFY(bytesOf(database + QStringLiteral("-wal")).isEmpty());
            QVERIFY(!QFile::exists(MurmelaSQLiteBackup::uncheckedPath()));
        }
        release.release();

        QTRY_VERIFY(delegate.storesOpen());
        MurmelaSQLiteBackup::setKernelCopy({});
        QVERIFY(alerts.empty());
        QVERIFY(delegate.afterLaunch().deferredNames().isEmpty());
        // The kept steps run a turn each after the stores opened.
        QTRY_COMPARE(ran.mid(ran.size() - storeSteps.size()), storeSteps);
        QTRY_VERIFY(delegate.windows().isVisible(WindowSlot::History));
        QTRY_VERIFY(delegate.windows().isVisible(WindowSlot::Main));
        QTRY_COMPARE(sentAgain, QStringList {QStringLiteral("sent while copying")});
        // Migrated, with both entries.
        QCOMPARE(cloudIdIndexes(database), 1);
        QCOMPARE(murmela::test::SQLiteFiles::value(database,
                     "SELECT group_concat(polished_text, '|') FROM (SELECT polished_text FROM history ORDER BY id)"),
            QStringLiteral("kept|spoken while copying"));
        if (copyFails) {
            MurmelaSQLiteBackup::waitForBackgroundCheck();
            QVERIFY(!QFile::exists(MurmelaSQLiteBackup::backupPath()));
            QCOMPARE(readLog().count(QStringLiteral("SQLite backup skipped: ")), 2);
            QCOMPARE(murmela::UserDefaults::shared().stringValue(QLatin1String(MurmelaSQLiteBackup::kVersionKey)),
                QStringLiteral("0.9"));
        } else {
            verifyTheBackupBeforeTheMigration();
        }
        delegate.windows().hideAll();
        closeSharedStores();
    }

    void aQuitStopsTheCopyMadeBesideTheStart_data()
    {
        QTest::addColumn<bool>("storeOpensAtQuit");
        QTest::newRow("the next start copies") << false;
        QTest::newRow("a store opened after the quit copies") << true;
    }

    // A quit while the copy is made beside the start does not wait for it: the copy exists for a
    // migration this process will not run. It stops between two steps, what it wrote is deleted
    // and nothing marks the version, so the next start copies again before it migrates; a store
    // that something at the quit still opens copies first.
    // The steps kept for the stores run a turn of the event loop each, in their order: what was
    // posted meanwhile (a key press, a paint) runs between them. A step that stops start-up ends
    // the run there, and a context gone ends it without a word.
    void keptStepsRunATurnEach_data()
    {
        QTest::addColumn<QString>("stops");
        QTest::addColumn<bool>("contextGoes");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("all run") << QString() << false
                                 << QStringList {u"a"_qs, u"posted by a"_qs, u"b"_qs, u"c"_qs, u"done: on"_qs};
        QTest::addRow("b stops") << u"b"_qs << false
                                 << QStringList {u"a"_qs, u"posted by a"_qs, u"b"_qs, u"done: stopped"_qs};
        QTest::addRow("context gone after a") << QString() << true << QStringList {u"a"_qs, u"posted by a"_qs};
    }
    void keptStepsRunATurnEach()
    {
        QFETCH(QString, stops);
        QFETCH(bool, contextGoes);
        QFETCH(QStringList, expected);
        QStringList ran;
        auto context = std::make_unique<QObject>();
        murmela::LaunchSequence sequence;
        sequence.add(u"before"_qs, [&sequence] { sequence.deferStoreSteps(); });
        sequence.addAfterStores(u"a"_qs, [&] {
            ran.append(u"a"_qs);
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    ran.append(u"posted by a"_qs);
                    if (contextGoes)
                        context.reset();
                },
                Qt::QueuedConnection);
        });
        for (const QString &name : {u"b"_qs, u"c"_qs}) {
            // A kept step that may stop start-up: a store step given a guard's action.
            sequence.addAfterStores(name, [] {});
            sequence.replace(name, [&ran, &stops, name] {
                ran.append(name);
                return name != stops;
            });
        }
        QVERIFY(sequence.run());
        QCOMPARE(sequence.deferredNames(), (QStringList {u"a"_qs, u"b"_qs, u"c"_qs}));
        bool ended = false;
        sequence.runDeferredInTurns(context.get(), [&](bool goesOn) {
            ran.append(goesOn ? u"done: on"_qs : u"done: stopped"_qs);
            ended = true;
        });
        // Not one kept step runs in the turn that asks for them.
        QVERIFY(ran.isEmpty());
        QTRY_COMPARE(ran, expected);
        QCoreApplication::processEvents();
        QCOMPARE(ran, expected);
        QCOMPARE(ended, !contextGoes);
    }

    void aQuitStopsTheCopyMadeBesideTheStart()
    {
        QFETCH(bool, storeOpensAtQuit);
        murmela::test::TempHome home;
        using murmela::MurmelaSQLiteBackup;
        const QString database = MurmelaSQLiteBackup::databasePath();
        const QString backup = MurmelaSQLiteBackup::backupPath();
        std::vector<StartupMigration::Failure> alerts;
        leaveAMigrationPending(alerts);
        if (QTest::currentTestFailed())
            return;
        const QByteArray before = bytesOf(database);

        // Half the file, then held until a quit stops it: only the quit ends this copy.
        std::binary_semaphore halfWay {0};
        int copies = 0;
        MurmelaSQLiteBackup::setKernelCopy(
            [&halfWay, &copies](int from, int to, qint64 size, const std::atomic_bool &cancel) {
                ++copies;
                if (::copy_file_range(from, nullptr, to, nullptr, size_t(size / 2), 0) <= 0)
                    return EIO;
                halfWay.release();
                cancel.wait(false);
                return ECANCELED;
            });
        {
            AppDelegate delegate(firstCopyServices(alerts));
            QStringList ran;
            record(delegate, ran, kMigrationSteps);
            QCOMPARE(delegate.applicationWillFinishLaunching({QStringLiteral("murmela")}), std::nullopt);
            QCOMPARE(delegate.applicationDidFinishLaunching(), std::nullopt);
            halfWay.acquire();
            QVERIFY(QFile::exists(backup + QStringLiteral(".tmp")));
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
            QVERIFY(!MurmelaSQLiteBackup::startCopyPending());
            QVERIFY(!delegate.storesOpen());
            delegate.windows().hideAll();
        }
        MurmelaSQLiteBackup::setKernelCopy({});
        QCOMPARE(copies, 1);
        QVERIFY(alerts.empty());
        // No part of the copy is left to be taken for a backup, and the file is as it was.
        for (const char *suffix : {".tmp", ".unchecked", ""})
            QVERIFY2(!QFile::exists(backup + QLatin1String(suffix)), suffix);
        QCOMPARE(bytesOf(database), before);
        QCOMPARE(cloudIdIndexes(database), 0);
        QCOMPARE(murmela::UserDefaults::shared().stringValue(QLatin1String(MurmelaSQLiteBackup::kVersionKey)),
            QStringLiteral("0.9"));
        QVERIFY(readLog().contains(QStringLiteral("the start's copy was stopped by the quit")));
        if (storeOpensAtQuit) {
            murmela::NotesDatabase::shared();
            QVERIFY(QFile::exists(MurmelaSQLiteBackup::uncheckedPath()));
            QCOMPARE(cloudIdIndexes(MurmelaSQLiteBackup::uncheckedPath()), 0);
        }

        // The next start copies again unless that store did, then migrates.
        closeSharedStores();
        AppDelegate next(firstCopyServices(alerts));
        QStringList ran;
        record(next, ran, kMigrationSteps);
        QCOMPARE(next.applicationWillFinishLaunching({QStringLiteral("murmela")}), std::nullopt);
        QCOMPARE(next.applicationDidFinishLaunching(), std::nullopt);
        QTRY_VERIFY(next.storesOpen());
        QVERIFY(alerts.empty());
        QCOMPARE(cloudIdIndexes(database), 1);
        QCOMPARE(readLog().count(QStringLiteral("SQLite backup copied, waiting for its check")), 1);
        verifyTheBackupBeforeTheMigration();
        next.windows().hideAll();
        closeSharedStores();
    }
};

MURMELA_TEST_MAIN(TestLaunchSequence)
#include "tst_launchsequence.moc"
