/*
 * Runs the application delegate with test doubles for dictation, sync, notifications and the
 * microphone probe, and checks what it does around them: storing settings, syncing, watching
 * permissions and turning captures into notes. ShellRig builds the delegate with doubles that
 * count and record their calls; NotesCaptureRig adds an open notes database with the capture paths
 * installed. A test acts through the delegate, lets the event loop or the database queue run, and
 * reads the counts, the configuration or the tables. The shared database and the notifier belong
 * to the process, so a test that replaces one puts it back at its end.
 */
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

#include <QCoro/QCoroSignal>

#include "account/AuthStore.h"
#include "app/runtime/AccessibilityAlert.h"
#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/notes/NotesInstall.h"
#include "app/notes/ScratchpadInstall.h"
#include "app/runtime/PermissionEvents.h"
#include "app/runtime/ShellRuntime.h"
#include "app/sync/SyncServiceClient.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/config/ConfigStore.h"
#include "dictation/history/NotesWriter.h"
#include "notes/capture/NotesPendingCaptures.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/panels/NotesScratchpadView.h"
#include "notes/ui/window/NotesView.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "app/shell/WindowSlots.h"
#include "notes/database/NotesVersionHistory.h"
#include "startup/StartupMigration.h"
#include "notes/store/NotesStore.h"
#include "notes/capture/NotesOutbox.h"
#include "platform/UserNotificationCenter.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/StorageTestSupport.h"
#include "IdleDictationService.h"
#include "LaunchSteps.h"
#include "support/AudioSignals.h"
#include "support/DBusSession.h"
#include "support/FakeAudio.h"
#include "support/FakeTokens.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// A dictation service that defers a hotkey restart while its session runs, as the real one does.
class ShellDictation final : public IdleDictationService, public DictationRuntime
{
public:
    // Carries a restart out at once when idle; during a session it only raises a flag, so any
    // number of requests ends in one restart from endSession(). Two calls while busy, then
    // endSession(), give restartRequests 2 and restarts 1.
    void restartHotkey() override
    {
        ++restartRequests;
        if (busy)
            pending = true;
        else
            ++restarts;
    }
    void endSession()
    {
        busy = false;
        // The exchange reads and clears the flag in one step, so ending a second session without a
        // new request restarts nothing.
        if (std::exchange(pending, false))
            ++restarts;
    }

    bool accessibilityTrusted() override { return trusted; }
    bool hasEventTap() override { return true; }
    bool isDictationBusy() override { return busy; }
    // Nothing is recorded: the folder is noted and the callback kept, and the test plays the
    // transcription by calling noteResult. A second start replaces the callback of the first.
    void startNoteCapture(const QString &folderID, NoteCaptureResult onResult) override
    {
        noteFolders.append(folderID);
        noteResult = std::move(onResult);
    }
    bool isRecordingNote() override { return false; }
    void finishRecording() override { }
    KeyEventSource *keySource() override { return nullptr; }

    bool trusted = false;
    bool busy = false;
    bool pending = false;
    // Counts what was asked for, while restarts counts what was carried out; the two differ as
    // long as a session holds a restart back.
    int restartRequests = 0;
    int restarts = 0;
    QStringList noteFolders;
    // The result callback of the last voice note started: the test transcribes it.
    NoteCaptureResult noteResult;
};

// Holds a push in flight until the test opens it.
class Latch final : public QObject
{
    Q_OBJECT

public:
    void open()
    {
        // Set before the signal, so whatever runs in answer to it already finds the latch open and
        // does not wait for a signal that has passed.
        isOpen = true;
        Q_EMIT opened();
    }
    // Open from the start, so a push passes straight through unless a test closes the latch first.
    bool isOpen = true;

Q_SIGNALS:
    void opened();
};

// Records the order of the sync calls; the domain named in `failing` throws.
class RecordingSync final : public SyncServiceClient
{
public:
    // The push is noted before it waits, so `pushes` counts those started and pushesDone those
    // finished; the gap between them is what is in flight. The configuration comes by value and
    // stays as it was at the start, however long the latch holds the push.
    QCoro::Task<void> pushPreferences(QString, QString token, AppConfig config, QString) override
    {
        pushes.append({token, config});
        if (!latch.isOpen)
            co_await qCoro(&latch, &Latch::opened);
        ++pushesDone;
    }

    Latch latch;
    int pushesDone = 0;
    QCoro::Task<void> syncDictionary(QString, QString) override { co_await call("dictionary"); }
    QCoro::Task<void> syncSnippets(QString, QString) override { co_await call("snippets"); }
    QCoro::Task<void> syncPreferences(QString, QString token, ConfigStore &) override
    {
        // Only this domain notes its token. It stands in each list of syncOrderAndGates, whatever
        // the switches are, so a signed-in pass leaves exactly one token here.
        passTokens.append(token);
        co_await call("preferences");
    }
    QCoro::Task<void> syncHistory(QString, QString) override { co_await call("history"); }
    QCoro::Task<void> syncVoice(QString, QString) override { co_await call("voice"); }
    QCoro::Task<void> syncNotes(QString, QString) override { co_await call("notes"); }
    QCoro::Task<void> syncTransforms(QString, QString, ConfigStore &) override { co_await call("transforms"); }
    QCoro::Task<void> syncWorkflows(QString, QString) override { co_await call("workflows"); }
    QCoro::Task<void> syncInsights(QString, QString) override { co_await call("insights"); }
    QCoro::Task<void> checkLeaderboard(QString, QString) override { co_await call("leaderboard"); }

    QStringList calls;
    // The token each sync pass carried.
    QStringList passTokens;
    QString failing;
    // The token and the configuration of each push, in the order they were started.
    QList<std::pair<QString, AppConfig>> pushes;

private:
    QCoro::Task<void> call(const char *domain)
    {
        const QString name = QString::fromLatin1(domain);
        // Noted before the throw, so a domain that is refused still appears in `calls`; the rows
        // with a failing domain expect it in its usual place.
        calls.append(name);
        // Since this is a coroutine, the exception is kept in its task and surfaces where the
        // caller awaits it, as the failure of a real request would.
        if (name == failing)
            throw SyncUnavailable("refused");
        co_return;
    }
};

// The factories hold this, so a rig must stay where it was built. `dictation` points at the
// service handed to the delegate and is valid only while `app` lives; `sync` is shared, and its
// records can be read at any time.
struct ShellRig
{
    ShellDictation *dictation = nullptr;
    std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>();
    std::unique_ptr<AppDelegate> app;

    explicit ShellRig(const QString &logindBus = {})
    {
        AppServices services;
        // The plain pointer is taken before the service is handed over, as the rig has no other
        // way to reach it afterwards.
        services.makeCoordinator = [this](ConfigStore &, AuthStore &) -> std::unique_ptr<DictationService> {
            auto fake = std::make_unique<ShellDictation>();
            dictation = fake.get();
            return fake;
        };
        services.makeSyncService = [this] { return sync; };
        services.loginManagerBusAddress = logindBus;
        app = std::make_unique<AppDelegate>(std::move(services));
        // Health probes go to a closed local port, never out of the machine.
        app->configStore().config().apiBaseURL = QStringLiteral("http://127.0.0.1:9/v1");
        // Asks for the coordinator right away, so that the factory has run and `dictation` is set
        // before a test uses it.
        app->coordinator();
    }
};

// The microphone reads as `microphone` says, and each re-probe, counted in `passes`, answers it.
void readMicrophoneFrom(ShellRig &rig, const bool &microphone, int &passes)
{
    // Both hooks refer to the caller's variables, so a test changes the reading by a plain
    // assignment, and the variables have to live as long as the hooks may be called.
    rig.app->shellHooks().microphoneAuthorized = [&microphone] { return microphone; };
    rig.app->shellHooks().reprobeMicrophone = [&microphone, &passes](std::function<void(bool)> done) {
        ++passes;
        // Answered inside the re-probe itself, so the outcome of a pass does not wait for a second
        // turn of the event loop.
        done(microphone);
    };
}

const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kWork = QString::fromLatin1(NotesDatabase::kWorkFolderID);

class ShellNoticeCenter final : public UserNotificationCenter
{
public:
    // Title and text are joined by a bar, so a test can look for a title alone by searching for it
    // with the bar behind it.
    void add(const UserNotificationRequest &request) override { shown.append(request.title + u'|' + request.body); }
    QStringList shown;
};

// A delegate with the notes store open and the capture paths wired as the launch wires them.
struct NotesCaptureRig
{
    // The order of the members matters. The temporary home comes first, so the database and the
    // delegate are made inside it and are gone before it is removed.
    TempHome home;
    // Opened before the delegate and its hooks: installVoiceDestinations leaves the hooks empty
    // when no shared store is there. The database that was shared until now is kept for the
    // destructor.
    std::unique_ptr<NotesDatabase> previous = NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
    std::shared_ptr<ShellNoticeCenter> center = std::make_shared<ShellNoticeCenter>();
    ShellRig rig;
    // Shortcuts into the rig; like `dictation` below, it is valid until the destructor resets the
    // delegate.
    AppDelegate *app = rig.app.get();
    ShellDictation *dictation = rig.dictation;

    NotesCaptureRig()
    {
        // The tests compare the notifications word for word, so the language is pinned to English.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        MurmelaNotifier::setCenter(center);
        installVoiceDestinations(app->shellHooks());
        installNoteCaptures(app->shellHooks());
        app->setupNotesCaptureObservers();
    }
    ~NotesCaptureRig()
    {
        // The delegate goes first, while the database it worked with is still the shared one.
        // Putting the previous database back comes last.
        rig.app.reset();
        MurmelaNotifier::setCenter(nullptr);
        NotesDatabase::replaceShared(std::move(previous));
    }

    NotesDatabase &db() { return NotesDatabase::shared(); }
    RawDb raw() { return RawDb(MurmelaSQLiteBackup::databasePath()); }
    // Reads the rows straight from the file rather than through the store. A row is its columns
    // joined by bars, as in "folder|title|body".
    QStringList notes() { return raw().rows(QStringLiteral("SELECT folder_id, title, body FROM notes ORDER BY id")); }
    // Posts the notification a typed capture arrives by. Without a folder the key is still sent,
    // holding a null value, and such a note ends up in the Inbox.
    void typed(const QString &text, const QVariant &folder = QVariant::fromValue(nullptr))
    {
        NotificationCenter::shared().post(QStringLiteral("murmela.saveNoteText"),
            {{QStringLiteral("text"), text}, {QStringLiteral("folderID"), folder}});
        landWrites();
    }
    // The notification names no note: the receiver picks the one edited last, so what was captured
    // before decides where the text goes.
    void appended(const QString &text)
    {
        NotificationCenter::shared().post(QStringLiteral("murmela.appendToLastNote"), {{QStringLiteral("text"), text}});
        landWrites();
    }
    // A typed capture is written on the database's queue: its answer lands on the main thread.
    static void landWrites()
    {
        // A round lets an empty job pass through the queue behind the writes already sent, then
        // delivers their answers. An answer may send another write, as a capture is followed by
        // its structuring, so one round is not enough; a longer chain of writes would need more
        // than these three.
        for (int round = 0; round < 3; ++round) {
            runTask(MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
    }
    // A voice note started for the slot, transcribed as `text`.
    void dictated(int slot, const QString &text)
    {
        app->startNoteCaptureToDestination(slot);
        QVERIFY(dictation->noteResult);
        // The callback is taken out before it is called, so the check above can only pass with a
        // callback from this start, not with a leftover. The function given as second argument
        // would hear whether the text was stored; here the answer is ignored.
        std::exchange(dictation->noteResult, nullptr)(text, [](bool) {});
        landWrites();
    }
    // Makes the real database refuse every new and every changed note, while reading and the
    // notes_outbox table go on working. The update trigger is needed beside the other because an
    // append changes an existing note instead of adding one.
    void refuseNotes()
    {
        QVERIFY(
            raw().exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;"));
        QVERIFY(
            raw().exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    }
};

// Collects the object of each change notice in the order they come, repeats included, so a test
// can also tell how often a note was announced.
struct DidChange : QObject
{
    DidChange()
    {
        // With this as the context the connection ends together with the object, so the list is
        // not written to after it is gone.
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, this,
            [this](const QString &name, const QVariantMap &userInfo) {
                if (name == QLatin1String("murmela.notesDidChange"))
                    notes.append(userInfo.value(QStringLiteral("object")).toString());
            });
    }
    QStringList notes;
};

// Stores a session; delegates made afterwards start signed in.
void storeSession()
{
    // The token still has an hour to run, so the tests that start from this session need no
    // refresh.
    AuthTokenStorage::saveToFile({fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("a@example.com")});
}

// The stored session is restored in the background; a test that went on at once could still count
// as signed out and see no push or sync.
void waitSignedIn(AppDelegate &app)
{
    runTask(app.authStore().restored());
    QVERIFY(app.authStore().isLoggedIn());
}

AppConfig stored()
{
    return ConfigStore().config();
}

} // namespace

class TestShellRuntime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settersPersistBeforeReturning_data()
    {
        // A row is a pair of functions. `holds` is asked twice, about the configuration in the
        // file and about the one in memory, so both have to agree with it.
        QTest::addColumn<std::function<void(AppDelegate &)>>("change");
        QTest::addColumn<std::function<bool(const AppConfig &)>>("holds");
        using Change = std::function<void(AppDelegate &)>;
        using Holds = std::function<bool(const AppConfig &)>;
        // Switching cloud sync on turns on all three settings. Choosing local notes then takes the
        // notes and the master switch back but not the history, which is why cloudHistorySync is
        // still true at the end.
        QTest::newRow("local notes turn cloud sync off, history stays") << Change([](AppDelegate &app) {
            app.setCloudSyncEnabled(true);
            app.setNotesStorage(NotesStorage::LocalOnly);
        }) << Holds([](const AppConfig &c) {
            return c.notesStorage == NotesStorage::LocalOnly && !c.cloudSyncEnabled && c.cloudHistorySync;
        });
        // The counterpart to the row above: the master switch going off clears the history opt-in
        // too, which choosing local notes does not.
        QTest::newRow("cloud sync off takes history and cloud notes along") << Change([](AppDelegate &app) {
            app.setCloudSyncEnabled(true);
            app.setCloudSyncEnabled(false);
        }) << Holds([](const AppConfig &c) {
            return c.notesStorage == NotesStorage::LocalOnly && !c.cloudSyncEnabled && !c.cloudHistorySync;
        });
        QTest::newRow("notes cloud sync on")
            << Change([](AppDelegate &app) { app.setNotesCloudSync(true); }) << Holds([](const AppConfig &c) {
                   return c.notesStorage == NotesStorage::CloudSync && c.cloudSyncEnabled && !c.cloudHistorySync;
               });
        QTest::newRow("history sync alone")
            << Change([](AppDelegate &app) { app.setCloudHistorySync(true); })
            << Holds([](const AppConfig &c) { return c.cloudHistorySync && !c.cloudSyncEnabled; });
        QTest::newRow("private mode") << Change([](AppDelegate &app) {
            app.setPrivacyMode(PrivacyMode::Private);
        }) << Holds([](const AppConfig &c) { return c.privacyMode == PrivacyMode::Private; });
        // "DE-at" is reduced to "de", the second "de" is then a duplicate and "xx" is dropped, so
        // three entries become one.
        QTest::newRow("dictation languages are normalised") << Change([](AppDelegate &app) {
            DictationLanguagePreferences preferences;
            preferences.languages = {QStringLiteral("DE-at"), QStringLiteral("de"), QStringLiteral("xx")};
            app.setDictationLanguages(preferences);
        }) << Holds([](const AppConfig &c) {
            return c.dictationLanguages.languages == QStringList {QStringLiteral("de")};
        });
        // A device is set first so that there is something to clear; the empty id has to be stored
        // as no value, not as an empty string.
        QTest::newRow("empty microphone is the default input") << Change([](AppDelegate &app) {
            app.setMicrophoneDeviceID(QStringLiteral("usb-mic"));
            app.setMicrophoneDeviceID(QString());
        }) << Holds([](const AppConfig &c) { return !c.microphoneDeviceID.has_value(); });
        // Auto-polish starts switched on: the first toggle turns it off, the second on again. The
        // check in between reads the file, so it also shows that the first toggle was stored
        // before the call returned.
        QTest::newRow("auto-polish toggled twice") << Change([](AppDelegate &app) {
            app.hudShortcutToggleAutoPolish();
            QVERIFY(!ConfigStore().config().autoPolishEnabled);
            app.hudShortcutToggleAutoPolish();
        }) << Holds([](const AppConfig &c) { return c.autoPolishEnabled; });
    }

    void settersPersistBeforeReturning()
    {
        QFETCH(std::function<void(AppDelegate &)>, change);
        QFETCH(std::function<bool(const AppConfig &)>, holds);
        TempHome home;
        ShellRig rig;
        change(*rig.app);
        // Read back from config.json by a store of its own, before any event is served.
        QVERIFY(holds(stored()));
        QVERIFY(holds(rig.app->configStore().config()));
    }

    void preferencePushNeedsASignedInUser()
    {
        TempHome home;
        {
            // In a block of its own, so this delegate is gone before the session is stored and the
            // next one starts signed in.
            ShellRig signedOut;
            signedOut.app->setPrivacyMode(PrivacyMode::Private);
            // Gives a push the chance to start; without it the empty list would prove nothing.
            QCoreApplication::processEvents();
            QVERIFY(signedOut.sync->pushes.isEmpty());
        }
        storeSession();
        ShellRig rig;
        waitSignedIn(*rig.app);
        rig.app->setPrivacyMode(PrivacyMode::Standard);
        // The push works on the configuration as it was when it started.
        rig.app->configStore().config().privacyMode = PrivacyMode::Private;
        // The line above changes the configuration past the setters, so it starts no push of its
        // own. The one push that comes must carry Standard, not the value in memory by the time it
        // is sent, and a token with it.
        QTRY_COMPARE(rig.sync->pushes.size(), 1);
        QCOMPARE(rig.sync->pushes.first().second.privacyMode, PrivacyMode::Standard);
        QVERIFY(!rig.sync->pushes.first().first.isEmpty());
    }

    // A stored token that has run out is refreshed before it is used: the preference push and
    // every domain of a sync pass carry the new one, and the old one is never sent.
    void anExpiredTokenIsRefreshedBeforeUse_data()
    {
        QTest::addColumn<bool>("syncPass");
        QTest::newRow("preference push") << false;
        QTest::newRow("sync pass") << true;
    }

    void anExpiredTokenIsRefreshedBeforeUse()
    {
        QFETCH(bool, syncPass);
        TempHome home;
        // This access token ran out a minute ago, but the refresh token beside it is enough for
        // the delegate to start signed in.
        AuthTokenStorage::saveToFile(
            {fakeAccessToken(-60), QStringLiteral("refresh"), QStringLiteral("a@example.com")});
        test::FakeService service;
        QVERIFY(service.start());
        const QString fresh = fakeAccessToken(3600, "u2");
        service.addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            test::FakeResponse::json(200, QJsonObject {{QStringLiteral("access_token"), fresh}}));
        service.addRoute("GET", QStringLiteral("/v1/auth/me"), test::FakeResponse::json(500, QJsonObject {}));
        ShellRig rig;
        waitSignedIn(*rig.app);
        // Set only now, because the constructor of ShellRig points the address at the closed port.
        rig.app->configStore().config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
        if (syncPass) {
            runTask(rig.app->syncIfLoggedIn());
            QCOMPARE(rig.sync->passTokens, QStringList {fresh});
        } else {
            rig.app->setPrivacyMode(PrivacyMode::Private);
            QTRY_COMPARE(rig.sync->pushes.size(), 1);
            QCOMPARE(rig.sync->pushes.first().first, fresh);
        }
        // One refresh has to serve the whole pass, although each of its domains is handed a token.
        QCOMPARE(service.count("POST", QStringLiteral("/v1/auth/refresh")), 1);
    }

    void anOlderPushNeverFollowsANewerOne()
    {
        TempHome home;
        storeSession();
        ShellRig rig;
        waitSignedIn(*rig.app);
        // With the latch closed the first push stays in flight: it is listed in `pushes` but not
        // yet counted in pushesDone.
        rig.sync->latch.isOpen = false;
        rig.app->setPrivacyMode(PrivacyMode::Private);
        QTRY_COMPARE(rig.sync->pushes.size(), 1);
        // Two more changes while the first is in flight: only the newest goes, after it.
        rig.app->setPrivacyMode(PrivacyMode::Standard);
        rig.app->hudShortcutToggleAutoPolish();
        QCoreApplication::processEvents();
        QCOMPARE(rig.sync->pushes.size(), 1);
        // Three changes make two pushes. The first carried Private; the one that follows it
        // carries the state after both later changes, Standard with auto-polish off, and nothing
        // is sent for the state between them.
        rig.sync->latch.open();
        QTRY_COMPARE(rig.sync->pushesDone, 2);
        QCOMPARE(rig.sync->pushes.size(), 2);
        QCOMPARE(rig.sync->pushes.last().second.privacyMode, PrivacyMode::Standard);
        QCOMPARE(rig.sync->pushes.last().second.autoPolishEnabled, false);
    }

    void syncOrderAndGates_data()
    {
        QTest::addColumn<bool>("cloudSync");
        QTest::addColumn<bool>("historySync");
        QTest::addColumn<NotesStorage>("notes");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("calls");
        const auto list = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
        // Preferences, insights and leaderboard run whatever the switches say. Cloud sync adds
        // dictionary, snippets, transforms and workflows, and the history opt-in adds history and
        // voice. Notes need both cloud sync and cloud storage, so the row with history only has
        // none although its storage is CloudSync.
        QTest::newRow("both off") << false << false << NotesStorage::LocalOnly << QString()
                                  << list("preferences insights leaderboard");
        QTest::newRow("cloud sync, local notes")
            << true << false << NotesStorage::LocalOnly << QString()
            << list("dictionary snippets preferences transforms workflows insights leaderboard");
        QTest::newRow("everything") << true << true << NotesStorage::CloudSync << QString()
                                    << list("dictionary snippets preferences history voice notes transforms "
                                            "workflows insights leaderboard");
        QTest::newRow("history only") << false << true << NotesStorage::CloudSync << QString()
                                      << list("preferences history voice insights leaderboard");
        QTest::newRow("a failed dictionary stops nothing")
            << true << false << NotesStorage::LocalOnly << QStringLiteral("dictionary")
            << list("dictionary snippets preferences transforms workflows insights leaderboard");
        // Insights is noted and then throws, and the leaderboard call after it must still be made.
        QTest::newRow("a failed upload still looks at the leaderboard")
            << false << false << NotesStorage::LocalOnly << QStringLiteral("insights")
            << list("preferences insights leaderboard");
    }

    void syncOrderAndGates()
    {
        QFETCH(bool, cloudSync);
        QFETCH(bool, historySync);
        QFETCH(NotesStorage, notes);
        QFETCH(QString, failing);
        TempHome home;
        // Used for both rigs, so the signed-out run differs from the signed-in one in the session
        // alone. The counter is held by reference and belongs to the caller.
        const auto prepare = [&](ShellRig &rig, int &shortcutRestarts) {
            rig.app->shellHooks().restartActionShortcuts = [&shortcutRestarts] { ++shortcutRestarts; };
            AppConfig &config = rig.app->configStore().config();
            config.cloudSyncEnabled = cloudSync;
            config.cloudHistorySync = historySync;
            config.notesStorage = notes;
            rig.sync->failing = failing;
        };
        {
            // Signed out: nothing at all.
            ShellRig signedOut;
            int shortcutRestarts = 0;
            prepare(signedOut, shortcutRestarts);
            runTask(signedOut.app->syncIfLoggedIn());
            QVERIFY(signedOut.sync->calls.isEmpty());
            QCOMPARE(shortcutRestarts, 0);
        }
        storeSession();
        ShellRig rig;
        waitSignedIn(*rig.app);
        int shortcutRestarts = 0;
        prepare(rig, shortcutRestarts);
        runTask(rig.app->syncIfLoggedIn());
        QTEST(rig.sync->calls, "calls");
        // A signed-in pass restarts the action shortcuts once, also in the rows where a domain
        // fails.
        QCOMPARE(shortcutRestarts, 1);
    }

    void openingTheDictionaryOrSnippetsStartsASyncPass_data()
    {
        QTest::addColumn<NavigationSection>("section");
        QTest::newRow("dictionary") << NavigationSection::Dictionary;
        QTest::newRow("snippets") << NavigationSection::Snippets;
    }

    void openingTheDictionaryOrSnippetsStartsASyncPass()
    {
        QFETCH(NavigationSection, section);
        TempHome home;
        storeSession();
        ShellRig rig;
        waitSignedIn(*rig.app);
        // Dictionary and snippets are left out of a pass while cloud sync is off, so the test
        // would wait in vain without this. Set directly, it starts no push or sync of its own.
        rig.app->configStore().config().cloudSyncEnabled = true;
        rig.app->openSection(section);
        // The window is there at once; the pass goes on behind it.
        QVERIFY(rig.app->windows().isVisible(WindowSlot::Settings));
        QTRY_VERIFY(rig.sync->calls.contains(QStringLiteral("dictionary")));
        QVERIFY(rig.sync->calls.contains(QStringLiteral("snippets")));
    }

    void fallbackAdoption_data()
    {
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("stored");
        // Port 443 is the default for https and the closing slash adds nothing, so this is the
        // address already stored, and the stored spelling stays. Port 8443 in the next row is a
        // different address and gets adopted.
        QTest::newRow("the same base written differently")
            << QStringLiteral("https://api.example.com:443/v1/") << QStringLiteral("https://api.example.com/v1");
        QTest::newRow("the twin port") << QStringLiteral("https://api.example.com:8443/v1")
                                       << QStringLiteral("https://api.example.com:8443/v1");
    }

    void fallbackAdoption()
    {
        QFETCH(QString, fallback);
        TempHome home;
        ShellRig rig;
        rig.app->configStore().config().apiBaseURL = QStringLiteral("https://api.example.com/v1");
        // Written out first, so the file holds the old address to compare with when nothing is
        // adopted.
        rig.app->configStore().persist();
        rig.app->persistAPIFallback(fallback);
        QTEST(stored().apiBaseURL, "stored");
    }

    void standInSyncNeverClaimsASync()
    {
        TempHome home;
        CloudSyncClient sync;
        ConfigStore store;
        // The call has to throw; a plain return would read as a finished sync.
        QVERIFY_THROWS_EXCEPTION(SyncUnavailable, runTask(sync.syncVoice(QString(), QString())));
    }

    void aBurstOfRefreshRequestsRunsOnePass()
    {
        TempHome home;
        ShellRig rig;
        int reprobes = 0;
        rig.app->shellHooks().microphoneAuthorized = [] { return true; };
        rig.app->shellHooks().reprobeMicrophone = [&reprobes](std::function<void(bool)> done) {
            ++reprobes;
            done(true);
        };
        // The requests are 100 ms apart. About 300 ms after the first no pass may have run, and
        // then a single one answers all three.
        for (int i = 0; i < 3; ++i) {
            rig.app->refreshRuntime();
            QTest::qWait(100);
        }
        QCOMPARE(reprobes, 0);
        QTRY_COMPARE(reprobes, 1);
        // The first pass applies the binding; the next one, with nothing changed, restarts nothing.
        QCOMPARE(rig.dictation->restarts, 1);
        rig.app->refreshRuntime();
        QTRY_COMPARE(reprobes, 2);
        QCOMPARE(rig.dictation->restarts, 1);
        // The microphone is granted but accessibility is not: the poll runs.
        QVERIFY(rig.app->isPollingPermissions());
    }

    // While a grant is missing nothing is asked on a timer: an event that may change a reading
    // runs the pass at once, and the watch ends once both are granted.
    void aGrantIsNoticedAtTheEventThatMayChangeIt()
    {
        TempHome home;
        ShellRig rig;
        bool microphone = false;
        int passes = 0;
        readMicrophoneFrom(rig, microphone, passes);
        // Watching alone asks nothing: no pass is pending until an event arrives.
        rig.app->startAccessibilityPolling();
        QVERIFY(rig.app->isPollingPermissions());
        QVERIFY(!rig.app->isRefreshPending());

        // The event marks a pass as pending before the emit returns; the pass itself runs later
        // from the event loop.
        Q_EMIT rig.app->permissionEvents().mayHaveChanged();
        QVERIFY(rig.app->isRefreshPending());
        QTRY_COMPARE(passes, 1);
        // The first pass restarts capture once even with both grants missing, as it applies the
        // binding for the first time; the second restart below is the one for the grants.
        QCOMPARE(rig.dictation->restarts, 1);
        QVERIFY(rig.app->isPollingPermissions());

        // Granted meanwhile: the event's pass restarts capture and the watch ends.
        rig.dictation->trusted = true;
        microphone = true;
        Q_EMIT rig.app->permissionEvents().mayHaveChanged();
        QTRY_COMPARE(passes, 2);
        QCOMPARE(rig.dictation->restarts, 2);
        QVERIFY(!rig.app->isPollingPermissions());
        // Nothing is watched any more: a later event asks nothing.
        Q_EMIT rig.app->permissionEvents().mayHaveChanged();
        QVERIFY(!rig.app->isRefreshPending());
    }

    // The microphone's notice tells of a grant that a reading of the re-probe found missing; the
    // first device a dictation opens before that re-probe (a press as the start begins) is none.
    void theMicrophoneNoticeNeedsAReadingThatFoundItMissing_data()
    {
        QTest::addColumn<bool>("probedWithout");
        QTest::addColumn<bool>("noticed");
        QTest::newRow("a dictation opened it before the re-probe") << false << false;
        QTest::newRow("the re-probe found none, then one came") << true << true;
    }
    void theMicrophoneNoticeNeedsAReadingThatFoundItMissing()
    {
        QFETCH(bool, probedWithout);
        QFETCH(bool, noticed);
        TempHome home;
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        const auto center = std::make_shared<ShellNoticeCenter>();
        MurmelaNotifier::setCenter(center);
        // Also clears the notifier when a failed check leaves the test early. It is declared
        // before the rig, so the delegate is gone by then.
        const auto noCenter = qScopeGuard([] { MurmelaNotifier::setCenter(nullptr); });
        ShellRig rig;
        bool microphone = false;
        int passes = 0;
        readMicrophoneFrom(rig, microphone, passes);
        // Takes a reading while the microphone is still false; this is the finding of a missing
        // grant that the notice depends on. In the other row the first reading the delegate takes
        // is already true.
        if (probedWithout)
            rig.app->applyPermissionReprobeResults();
        microphone = true;
        rig.app->refreshRuntime();
        // Waiting for the pass comes first, since the missing notice of the first row would
        // otherwise prove nothing.
        QTRY_COMPARE(passes, 1);
        const bool told = std::any_of(center->shown.begin(), center->shown.end(),
            [](const QString &notice) { return notice.startsWith(QLatin1String("Microphone enabled|")); });
        QCOMPARE(told, noticed);
    }

    // The events come from the accessibility bus (its owner, its properties; another sender's
    // signal of that name is none) and from the audio inputs followed.
    void permissionEventsHearTheAccessibilityBusAndTheInputs()
    {
        DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        QDBusConnection own = bus.connect(QStringLiteral("murmela"));
        PermissionEvents events(own);
        QSignalSpy spy(&events, &PermissionEvents::mayHaveChanged);
        // A call answered after the match rules were added.
        QVERIFY(own.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));

        // Claiming the name gives the accessibility bus an owner, and that alone has to count as
        // the first event.
        QDBusConnection accessibility = bus.connect(QStringLiteral("a11y"));
        QVERIFY(accessibility.registerService(QStringLiteral("org.a11y.Bus")));
        QTRY_COMPARE(spy.count(), 1);
        // Both senders send the very same message, so the connection it comes from is the only
        // thing that can tell them apart.
        const auto switchThrown = [](QDBusConnection &sender) {
            QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
            changed << QStringLiteral("org.a11y.Status") << QVariantMap {{QStringLiteral("IsEnabled"), true}}
                    << QStringList();
            QVERIFY(sender.send(changed));
        };
        QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
        // Sent ahead of the genuine signal; if it counted, the exact numbers compared from here on
        // would be one too high.
        switchThrown(stranger);
        switchThrown(accessibility);
        QTRY_COMPARE(spy.count(), 2);

        auto devices = std::make_shared<FakeAudioInputDevices>();
        events.followAudioInputs(devices);
        // Changed inputs are reported by a direct call and not over the bus, so the count is
        // compared without polling.
        devices->setInputs({{QStringLiteral("mic"), QStringLiteral("Microphone")}});
        QCOMPARE(spy.count(), 3);
        // Following nothing must also let go of the earlier source: its next change leaves the
        // count at 3.
        events.followAudioInputs(nullptr);
        devices->setInputs({});
        QCOMPARE(spy.count(), 3);
        // The stranger's signal, sent before, never counted.
        switchThrown(accessibility);
        QTRY_COMPARE(spy.count(), 4);
        QCOMPARE(spy.count(), 4);
    }

    // A fresh install's first re-probe (the launch's, a second after it) opens the input once,
    // so the microphone reads as usable before any dictation.
    void theFirstReprobeOfAFreshInstallOpensTheInput()
    {
        TempHome home;
        auto capture = std::make_shared<FakeAudioCapture>();
        // The fake stream has sound to deliver as soon as it starts, so the probe finds a working
        // input.
        capture->feedOnStart = tone(capture->format, 440.0, 0.1);
        AudioPlatform::install(std::make_shared<FakeAudioInputDevices>(), capture, nullptr);
        // The permission is kept for the whole process, so it is cleared here and again at the
        // end; a grant from another test would hide what the first re-probe does.
        MicrophonePermission::reset();
        ShellRig rig;
        QVERIFY(!MicrophonePermission::isAuthorized());
        rig.app->reprobePermissionsAndRestartHotkey();
        QTRY_VERIFY(MicrophonePermission::isAuthorized());
        // The input may be opened just once for the probe; a retry would show as a second stream.
        QCOMPARE(capture->streamsCreated.load(), 1);
        // The change is applied: capture restarts for it.
        QTRY_COMPARE(rig.dictation->restarts, 1);
        MicrophonePermission::reset();
        AudioPlatform::uninstall();
    }

    // The alert asking for accessibility says "again" only to someone who had it on; the poll's
    // pass that finds it on closes it, wherever it was left.
    void theAccessibilityAlertClosesOnceGranted_data()
    {
        QTest::addColumn<bool>("onBefore");
        QTest::newRow("never on") << false;
        QTest::newRow("on in an earlier run") << true;
    }
    void theAccessibilityAlertClosesOnceGranted()
    {
        QFETCH(bool, onBefore);
        TempHome home;
        // Records a grant from an earlier run. It has to be there before the alert is shown, as
        // the alert picks its wording then.
        if (onBefore)
            UserDefaults::shared().setValue(PermissionsStore::axEverGrantedKey, true);
        ShellRig rig;
        int passes = 0;
        rig.app->shellHooks().microphoneAuthorized = [] { return true; };
        rig.app->shellHooks().reprobeMicrophone = [&passes](std::function<void(bool)> done) {
            ++passes;
            done(true);
        };
        // A QPointer, because the box may be hidden or deleted when it closes; the last check of
        // the test accepts either.
        const QPointer<QMessageBox> alert = showAccessibilityRetoggleAlert();
        QVERIFY(alert);
        const AppLanguageStore &language = AppLanguageStore::shared();
        QCOMPARE(alert->text(), language.t(onBefore ? u"notify.axRetoggle.title" : u"notify.axFirstTime.title"));
        QCOMPARE(
            alert->informativeText(), language.t(onBefore ? u"notify.axRetoggle.body" : u"notify.axFirstTime.body"));
        // One at a time.
        QCOMPARE(showAccessibilityRetoggleAlert(), alert.data());

        // The microphone counts as granted, so accessibility is all that is missing. This pass
        // finds it still off and must leave the alert open.
        rig.app->refreshRuntime();
        QTRY_COMPARE(passes, 1);
        QVERIFY(alert && alert->isVisible());
        rig.dictation->trusted = true;
        rig.app->refreshRuntime();
        QTRY_COMPARE(passes, 2);
        QTRY_VERIFY(!alert || !alert->isVisible());
    }

    void grantDuringDictationRestartsCaptureAfterIt()
    {
        TempHome home;
        ShellRig rig;
        bool microphone = false;
        rig.app->shellHooks().microphoneAuthorized = [&microphone] { return microphone; };
        rig.app->shellHooks().microphoneFlag = [&microphone] { return microphone; };
        // The grants appear while a session runs, so ShellDictation holds the restart back:
        // restarts stays 0 until endSession() makes it 1.
        rig.dictation->busy = true;
        rig.dictation->trusted = true;
        microphone = true;
        // Called directly, without a re-probe or the event loop, so the counts can be compared at
        // once.
        rig.app->applyPermissionReprobeResults();
        QCOMPARE(rig.dictation->restarts, 0);
        rig.dictation->endSession();
        QCOMPARE(rig.dictation->restarts, 1);
        // Both granted: the poll is off.
        QVERIFY(!rig.app->isPollingPermissions());
    }

    void reprobeThrottleAndGuard()
    {
        TempHome home;
        ShellRig rig;
        // Holds the unanswered probe. As long as it is open, a second request must not start
        // another, so two calls give one re-probe.
        std::function<void(bool)> pending;
        int reprobes = 0;
        rig.app->shellHooks().reprobeMicrophone = [&](std::function<void(bool)> done) {
            ++reprobes;
            pending = std::move(done);
        };
        rig.app->shellHooks().microphoneAuthorized = [] { return true; };
        rig.app->reprobePermissionsAndRestartHotkey();
        rig.app->reprobePermissionsAndRestartHotkey();
        QCOMPARE(reprobes, 1);
        // Emptied before the call, so each answer is given once and the next probe is seen to set
        // a new one.
        std::exchange(pending, {})(true);
        QCOMPARE(rig.dictation->restarts, 1);
        // Within 0.4 s of the last applied one: ignored.
        rig.dictation->trusted = true;
        rig.app->reprobePermissionsAndRestartHotkey();
        // The probe itself does run a second time; only applying its result is held back, so
        // restarts stays at 1 although the accessibility reading has changed.
        QCOMPARE(reprobes, 2);
        std::exchange(pending, {})(true);
        QCOMPARE(rig.dictation->restarts, 1);
    }

    void wakeRestartsHotkeyCapture()
    {
        DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        QDBusConnection logind = bus.connect(QStringLiteral("logind"));
        // The name is claimed before the delegate connects, so the signals sent below come from
        // its owner. The rig gets the address of this private bus and never listens to the
        // system's own.
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
        TempHome home;
        ShellRig rig(bus.address());
        // Runs this one launch step and no other, so a restart counted below can only come from
        // the wake signal.
        QVERIFY(launchOnly(*rig.app, {QStringLiteral("wake observer")}));

        const auto prepareForSleep = [](QDBusConnection &sender, bool sleeping) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            QVERIFY(sender.send(signal));
        };
        // Three signals, of which one counts: going to sleep is no wake, the stranger does not own
        // the name, and the last is a wake from the owner.
        prepareForSleep(logind, true);
        prepareForSleep(stranger, false);
        prepareForSleep(logind, false);
        QTRY_COMPARE(rig.dictation->restarts, 1);
        // Going to sleep and the stranger's wake were not counted.
        QTest::qWait(100);
        QCOMPARE(rig.dictation->restarts, 1);
    }

    void scratchpadIsAFloatingToolWindow()
    {
        TempHome home;
        ShellRig rig;
        rig.app->toggleScratchpad();
        QWidget *panel = rig.app->scratchpadPanel();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QVERIFY(panel->windowFlags().testFlag(Qt::Tool));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The HUD shortcut shows the panel, so an open one stays open, whereas toggleScratchpad()
        // below hides it.
        rig.app->hudShortcutScratchpad();
        QVERIFY(panel->isVisible());
        rig.app->toggleScratchpad();
        QVERIFY(!panel->isVisible());
        // Hiding keeps the panel: the same widget is there for the next showing.
        QCOMPARE(rig.app->scratchpadPanel(), panel);
    }

    // With the notes store open, the panel holds the scratchpad, made afresh at each showing; a
    // quick note goes into the Inbox.
    void scratchpadShowsTheNotesOnceTheStoreIsOpen()
    {
        NotesCaptureRig notes;
        installScratchpad(notes.app->shellHooks(), *notes.app);
        notes.app->toggleScratchpad();
        QWidget *panel = notes.app->scratchpadPanel();
        QVERIFY(panel && panel->isVisible());
        auto *view = panel->findChild<NotesScratchpadView *>();
        QVERIFY(view);
        view->setQuickText(QStringLiteral("Call the bank"));
        view->saveQuickNote();
        // Written on the database's queue: stored once the queue has run what was sent before.
        runTask(MurmelaSQLiteGate::awaitSync([] {}));
        QCoreApplication::processEvents();
        // A note of one line gets that line as its title and as its body, hence the text twice.
        QCOMPARE(notes.notes(), QStringList {kInbox + QStringLiteral("|Call the bank|Call the bank")});
        notes.app->showScratchpad();
        // The old view is removed by a deferred delete, which processEvents() does not surely
        // carry out here. Sent explicitly, it is gone before findChild() looks, which could
        // otherwise find the old view again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *fresh = panel->findChild<NotesScratchpadView *>();
        QVERIFY(fresh);
        QVERIFY(fresh->quickText().isEmpty());
        QCOMPARE(fresh->tab(), ScratchpadTab::capture);
    }

    void voiceNotesGoToTheSlotsFolderOrRefuseWithoutNotes()
    {
        TempHome home;
        ShellRig rig;
        // Without a notes store nothing is recorded.
        rig.app->hudShortcutVoiceNote();
        QVERIFY(rig.dictation->noteFolders.isEmpty());

        rig.app->shellHooks().handleNoteCaptureResult
            = [](const QString &, const QString &, std::function<void(bool)> stored) { stored(true); };
        // The hook knows slot 3 only. The folder recorded below is not its answer but the id of
        // the Inbox.
        rig.app->shellHooks().folderIDForVoiceSlot
            = [](int slot) { return slot == 3 ? std::optional(QStringLiteral("folder-3")) : std::nullopt; };
        rig.app->setupNotesCaptureObservers();
        rig.app->toggleNoteCaptureFromMenu();
        rig.app->toggleNoteCaptureFromMenu();
        QTRY_COMPARE(rig.dictation->noteFolders.size(), 1);
        QCOMPARE(rig.dictation->noteFolders.first(), QStringLiteral("01900000-0000-7000-8000-000000000001"));
    }

    // The slots come from the store the migration opened, and only from one.
    void voiceDestinationsComeFromTheOpenedStore()
    {
        TempHome home;
        // Takes the shared store away for the first half of the test and keeps it to put back at
        // the end.
        auto previous = NotesDatabase::replaceShared(nullptr);
        ShellHooks none;
        installVoiceDestinations(none);
        QVERIFY(!none.voiceDestinations && !none.folderIDForVoiceSlot);

        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        ShellHooks hooks;
        installVoiceDestinations(hooks);
        // The hooks were installed before slot 4 was written, so finding it below shows that they
        // ask the store at each call and hold no copy.
        QVERIFY(NotesDatabase::shared().setVoiceDestination(4, QStringLiteral("Ideas"), QStringLiteral("ideas")));
        QCOMPARE(hooks.voiceDestinations().size(), 4);
        // Slot 2 was never set here; its folder comes from the destinations a new store is seeded
        // with.
        QCOMPARE(hooks.folderIDForVoiceSlot(2),
            std::optional<QString>(QStringLiteral("01900000-0000-7000-8000-000000000003")));
        QCOMPARE(hooks.folderIDForVoiceSlot(4), std::optional<QString>(QStringLiteral("ideas")));
        NotesDatabase::replaceShared(std::move(previous));
    }

    // The store the start-up migration opens keeps what each save overwrites.
    void theOpenedStoreKeepsVersionHistory()
    {
        TempHome home;
        auto previous = NotesDatabase::replaceShared(nullptr);
        // Only registers how the notes store is opened; StartupMigration::run() below does the
        // opening and gives no value when nothing failed.
        installNotesStore();
        QCOMPARE(StartupMigration::run(ConfigStore()), std::nullopt);
        NotesDatabase &db = NotesDatabase::shared();
        auto note
            = db.createNote(QString::fromLatin1(NotesDatabase::kInboxID), QStringLiteral("Plan"), QStringLiteral("v0"));
        QVERIFY(note);
        // Saving v1 overwrites v0, and the history keeps what was overwritten: one revision
        // holding v0, none for v1 or for the creation.
        note->body = QStringLiteral("v1");
        QVERIFY(db.updateNote(*note));
        const QList<NotesVersionHistory::Revision> revisions = NotesVersionHistory::list(db, note->id);
        QCOMPARE(revisions.size(), 1);
        QCOMPARE(revisions.first().body, QStringLiteral("v0"));
        // The registration belongs to the process; it is removed so that a later migration run
        // does not open a notes store by it.
        StartupMigration::setNotesStartup(nullptr);
        NotesDatabase::replaceShared(std::move(previous));
    }

    // The snippets screen's "make a note" and the history's "save as note" reach the store the
    // migration opened, and announce the note; without a store the absent writer stays.
    void notesWriterWritesThroughTheOpenedStore()
    {
        TempHome home;
        auto previous = NotesDatabase::replaceShared(nullptr);
        installNotesWriter();
        QCOMPARE(runTask(NotesWriter::installed().createNoteFromSnippet(QStringLiteral("sig"), QStringLiteral("x"))),
            std::nullopt);

        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        // Installed again, because the first call found no store and left the absent writer in
        // place.
        installNotesWriter();
        QStringList announced;
        // Bounds the observer's life. Declared after `announced`, it is destroyed before the list
        // its callback writes to.
        QObject context;
        NotificationCenter::shared().observe(QStringLiteral("murmela.notesDidChange"), &context,
            [&](const QVariantMap &info) { announced.append(info.value(QStringLiteral("object")).toString()); });
        // The title is trimmed, " sig " becoming "sig"; a title that is blank after trimming,
        // tried further down, makes no note.
        const std::optional<QString> snippet = runTask(
            NotesWriter::installed().createNoteFromSnippet(QStringLiteral(" sig "), QStringLiteral("Best regards")));
        QVERIFY(snippet);
        const std::optional<NoteItem> made = NotesDatabase::shared().note(*snippet);
        QVERIFY(made);
        QCOMPARE(made->title, QStringLiteral("sig"));
        QCOMPARE(made->folderID, NotesWriter::kInboxFolderID);
        QCOMPARE(runTask(NotesWriter::installed().createNoteFromSnippet(QStringLiteral(" "), QStringLiteral("x"))),
            std::nullopt);
        const std::optional<QString> capture = runTask(
            NotesWriter::installed().appendVoiceCapture(QStringLiteral("spoken words"), NotesWriter::kInboxFolderID))
                                                   .id;
        QVERIFY(capture);
        QVERIFY(NotesDatabase::shared().note(*capture));
        // One notice for each note made, in order; the refused blank title must not have been
        // announced.
        QTRY_COMPARE(announced, QStringList({*snippet, *capture}));
        // A history entry the database refuses waits in the outbox like any capture.
        QVERIFY(RawDb(MurmelaSQLiteBackup::databasePath())
                    .exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;"));
        const NotesWriter::Capture kept
            = runTask(NotesWriter::installed().appendVoiceCapture(QStringLiteral("kept words"), kWork));
        // No id and keptForLater together mean that there is no note yet but the text is not lost,
        // so a caller must not take the missing id alone for a failure.
        QCOMPARE(kept.id, std::nullopt);
        QVERIFY(kept.keptForLater);
        QCOMPARE(RawDb(MurmelaSQLiteBackup::databasePath())
                     .rows(QStringLiteral("SELECT kind, text, folder_id FROM notes_outbox")),
            QStringList {QStringLiteral("voiceCapture|kept words|") + kWork});

        // The writer goes before the database it writes through is exchanged.
        NotesWriter::install(nullptr);
        NotesDatabase::replaceShared(std::move(previous));
    }

    // The notes window's model comes with the opened store; opening the notes for a note leaves
    // that note to be selected, then goes on as before.
    void notesStoreComesWithTheOpenedStore()
    {
        TempHome home;
        ShellRig rig;
        auto previous = NotesDatabase::replaceShared(nullptr);
        ShellRuntimeState none;
        installNotesWindowStore(none, *rig.app);
        QVERIFY(!none.notesStore && !none.hooks.openNotes);

        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        ShellRuntimeState runtime;
        QStringList opened;
        // Set before the installation, which has to keep this function and call it behind its own;
        // by then the note must already be waiting to be selected, so it is checked from inside.
        runtime.hooks.openNotes = [&](const std::optional<QString> &noteID) {
            opened.append(noteID.value_or(QStringLiteral("none")));
            QCOMPARE(NotesNavigation::pendingNoteID(), std::optional<QString>(QStringLiteral("note-1")));
        };
        installNotesWindowStore(runtime, *rig.app);
        QVERIFY(runtime.notesStore);
        runtime.hooks.openNotes(QStringLiteral("note-1"));
        // Opening without a note does not drop the one still waiting: the check in the hook
        // expects note-1 here as well.
        runtime.hooks.openNotes(std::nullopt);
        QCOMPARE(opened, (QStringList {QStringLiteral("note-1"), QStringLiteral("none")}));
        QCOMPARE(NotesNavigation::takePendingNoteID(), std::optional<QString>(QStringLiteral("note-1")));
        // The model works on the shared store, so it is released before that store is replaced.
        runtime.notesStore.reset();
        NotesDatabase::replaceShared(std::move(previous));
    }

    // The notes window the application opens replays the shared outbox from its banner.
    void theNotesWindowRetriesTheSharedOutbox()
    {
        TempHome home;
        ShellRig rig;
        auto previous = NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        NotesOutbox outbox(NotesDatabase::shared());
        QVERIFY(outbox.enqueue(NotesOutboxKind::saveText, QStringLiteral("waiting"), kInbox));
        // One a repair kept outside the database counts and is stored as well.
        QVERIFY(NotesPendingCaptures::keep({QStringLiteral("p1"), toRaw(NotesOutboxKind::saveText),
            QStringLiteral("kept aside"), kInbox, NotesDatabase::nowText()}));
        ShellRuntimeState runtime;
        installNotesWindowStore(runtime, *rig.app);
        rig.app->windows().open(WindowSlot::Notes);
        auto *view = rig.app->windows().window(WindowSlot::Notes)->findChild<NotesView *>();
        QVERIFY(view);
        // Two are waiting, one as a row in the outbox table and one in the file kept outside the
        // database; the banner counts both.
        QCOMPARE(view->outboxPendingCount(), 2);
        QVERIFY(view->outboxBanner()->isVisible());

        // The retry is done when the click returns, so the counts are compared without waiting.
        view->outboxBanner()->retryButton()->click();
        QCOMPARE(outbox.pendingCount(), 0);
        QVERIFY(NotesPendingCaptures::list().isEmpty());
        QCOMPARE(view->outboxPendingCount(), 0);
        QVERIFY(!view->outboxBanner()->isVisible());
        QStringList bodies;
        for (const NoteItem &note : NotesDatabase::shared().notes(NotesDatabase::ListFilter()))
            bodies << note.body;
        // Sorted, so the comparison does not depend on the order the store lists the notes in.
        bodies.sort();
        QCOMPARE(bodies, (QStringList {QStringLiteral("kept aside"), QStringLiteral("waiting")}));
        // Taken down from the outside in: the window uses the model and the model uses the
        // database.
        delete rig.app->windows().window(WindowSlot::Notes);
        runtime.notesStore.reset();
        NotesDatabase::replaceShared(std::move(previous));
    }

    void voiceDestinationsMenuStartsTheSlotsCapture_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QStringList>("titles");

        // The seeded slot the user left reads in the interface language; the user's own label and
        // a seeded label moved to another folder read as stored.
        QTest::newRow("English") << AppLanguage::En
                                 << QStringList {QStringLiteral("Inbox (Ctrl+Alt+1)"),
                                        QStringLiteral("Work (Ctrl+Alt+3)"), QStringLiteral("Ideas (Ctrl+Alt+5)")};
        QTest::newRow("German") << AppLanguage::De
                                << QStringList {QStringLiteral("Eingang (Ctrl+Alt+1)"),
                                       QStringLiteral("Work (Ctrl+Alt+3)"), QStringLiteral("Ideas (Ctrl+Alt+5)")};
    }

    void voiceDestinationsMenuStartsTheSlotsCapture()
    {
        QFETCH(AppLanguage, language);
        QFETCH(QStringList, titles);

        TempHome home;
        ShellRig rig;
        // Set before the menu is filled, since the labels are put into words at that moment.
        AppLanguageStore::shared().setLanguage(language, false);
        QMenu none;
        MenuBarDynamicMenus::appendVoiceDestinations(none, *rig.app);
        QVERIFY(none.actions().isEmpty());

        // The slot numbers have gaps, so the shortcut in a title has to come from the slot and not
        // from the position: the third entry reads Ctrl+Alt+5.
        const QList<NoteVoiceDestination> slots {
            {1, QStringLiteral("Inbox"), QStringLiteral("01900000-0000-7000-8000-000000000001")},
            {3, QStringLiteral("Work"), QStringLiteral("elsewhere")},
            {5, QStringLiteral("Ideas"), QStringLiteral("ideas-folder")},
        };
        ShellHooks &hooks = rig.app->shellHooks();
        hooks.voiceDestinations = [slots] { return slots; };
        hooks.folderIDForVoiceSlot = [slots](int slot) -> std::optional<QString> {
            for (const NoteVoiceDestination &each : slots) {
                if (each.slot == slot)
                    return each.folderID;
            }
            return std::nullopt;
        };
        hooks.handleNoteCaptureResult
            = [](const QString &, const QString &, std::function<void(bool)> stored) { stored(true); };
        QMenu menu;
        MenuBarDynamicMenus::appendVoiceDestinations(menu, *rig.app);
        QStringList shown;
        for (const QAction *action : menu.actions())
            shown.append(action->text());
        // Put back before the first comparison, so a failing German row does not hand its language
        // on to the tests after it.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        QCOMPARE(shown, titles);

        // Position 2 is the entry of slot 5, and the capture has to start with the folder of that
        // slot.
        menu.actions().at(2)->trigger();
        QTRY_COMPARE(rig.dictation->noteFolders, QStringList {QStringLiteral("ideas-folder")});
    }

    // A typed capture and a dictated voice note become notes; an append goes to the note the
    // voice note made.
    void capturesBecomeNotes()
    {
        NotesCaptureRig rig;
        DidChange changed;

        // The text is trimmed before it is stored, and a single line serves as the title too.
        rig.typed(QStringLiteral("  Milk for the weekend\n"));
        QCOMPARE(rig.notes(), QStringList {QStringLiteral("%1|Milk for the weekend|Milk for the weekend").arg(kInbox)});
        const QString typed = *NotesLastEditedStore::noteID();
        // The capture, then its structuring.
        QCOMPARE(changed.notes, QStringList({typed, typed}));

        // Slot 3 leads to the Work folder in a newly seeded store.
        rig.dictated(3, QStringLiteral("Anna's birthday on Friday"));
        QCOMPARE(rig.dictation->noteFolders, QStringList {kWork});
        const QString dictated = *NotesLastEditedStore::noteID();
        QVERIFY(dictated != typed);
        QCOMPARE(rig.db().note(dictated)->folderID, kWork);
        QCOMPARE(rig.db().note(dictated)->body, QStringLiteral("Anna's birthday on Friday"));

        // The voice note was made last, so it gets the text, with a blank line between old and
        // new; the typed note stays as it was.
        rig.appended(QStringLiteral("about the trip"));
        QCOMPARE(rig.db().note(dictated)->body, QStringLiteral("Anna's birthday on Friday\n\nabout the trip"));
        // The voice note is announced three times: for the capture, for its structuring and for
        // the append.
        QCOMPARE(changed.notes, QStringList({typed, typed, dictated, dictated, dictated}));
        QCOMPARE(NotesOutbox(rig.db()).pendingCount(), 0);
        // Only the voice note is told by a notification; the typed and the appended text show the
        // notes instead.
        QCOMPARE(rig.center->shown,
            QStringList {QStringLiteral("Note saved|\u201CAnna's birthday on Friday\u201D is in your notes.")});
    }

    // What the database refuses waits in the outbox and the user hears of it; what not even the
    // outbox takes stays with the user, on the clipboard.
    void refusedCapturesAreKeptAndTold()
    {
        NotesCaptureRig rig;
        // From here on the notes table takes nothing, neither a new note nor a change to one.
        rig.refuseNotes();
        const QString kept
            = QStringLiteral("Note kept for later|The note could not be written just now. It is kept, and "
                             "written when Murmela starts again or when you retry it in the notes window.");

        // The three ways in leave three kinds of outbox row. The append has no folder to name, so
        // its column is null.
        rig.typed(QStringLiteral("Typed words"), kWork);
        rig.dictated(1, QStringLiteral("Spoken words"));
        rig.appended(QStringLiteral("More words"));
        QCOMPARE(rig.raw().rows(QStringLiteral("SELECT kind, text, folder_id FROM notes_outbox ORDER BY rowid")),
            QStringList({QStringLiteral("saveText|Typed words|%1").arg(kWork),
                QStringLiteral("voiceCapture|Spoken words|%1").arg(kInbox),
                QStringLiteral("appendToLast|More words|<null>")}));
        QCOMPARE(rig.center->shown, QStringList(3, kept));
        // No note was written, so none may be remembered as the last one edited.
        QCOMPARE(NotesLastEditedStore::noteID(), std::nullopt);

        QVERIFY(rig.raw().exec(
            "CREATE TRIGGER refuse_outbox BEFORE INSERT ON notes_outbox BEGIN SELECT RAISE(ABORT, 'no'); END;"));
        // No outbox row either (a repair holds the file): a private file outside it keeps them.
        rig.center->shown.clear();
        rig.dictated(1, QStringLiteral("Later words"));
        // Still 3, so the new text did not go into the table; the single entry in the file list is
        // it.
        QCOMPARE(NotesOutbox(rig.db()).pendingCount(), 3);
        QCOMPARE(NotesPendingCaptures::list().size(), 1);
        QCOMPARE(rig.center->shown, QStringList {kept});

        // Nor that file: the clipboard is all that is left.
        QVERIFY(QFile::remove(NotesPendingCaptures::path()) && QDir().mkpath(NotesPendingCaptures::path()));
        rig.center->shown.clear();
        // A directory now stands where the file would be written, so that way is closed as well
        // and only the clipboard remains.
        rig.dictated(1, QStringLiteral("Last words"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Last words"));
        QCOMPARE(rig.center->shown,
            QStringList {QStringLiteral("Note not saved|Murmela could not store this note, not even to try again "
                                        "later. Its text is on the clipboard.")});
        // Whatever way a capture takes when it is refused, its text is the user's own and must not
        // turn up in the log.
        const QString logged = readLog();
        for (const char *words : {"Typed words", "Spoken words", "More words", "Later words", "Last words"})
            QVERIFY2(!logged.contains(QLatin1String(words)), words);
    }
};

MURMELA_TEST_MAIN(TestShellRuntime)
#include "tst_shellruntime.moc"
