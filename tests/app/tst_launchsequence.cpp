#include <QtTest>

#include <QPlainTextEdit>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/capture/NotesCaptureStructuring.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "notes/ui/window/NotesView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/LocalDatabase.h"
#include "LaunchSteps.h"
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
};

MURMELA_TEST_MAIN(TestLaunchSequence)
#include "tst_launchsequence.moc"
