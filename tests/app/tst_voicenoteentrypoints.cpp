/*
 * Starts voice notes from the menu, a numbered destination, the dashboard, the HUD, the keyboard
 * and a deep link, and checks which folder the dictation service is asked to record into. EntryRig
 * builds a real AppDelegate around EntryDictation, a fake that logs the folder and keeps the
 * result callback. A test then plays the recogniser by calling that callback with a transcript,
 * and reads the notes table to see what was stored. The shortcut tests send key events through the
 * fake's keyboard instead.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/links/DeepLinkRouter.h"
#include "app/notes/NotesInstall.h"
#include "app/runtime/ShellRuntime.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/database/NotesDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/DBusSession.h"
#include "support/FakeKeyEventSource.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "IdleDictationService.h"
#include "LaunchSteps.h"

using namespace murmela;
using namespace murmela::test;

namespace {

constexpr quint64 kControlOption = HotkeyModifier::Control | HotkeyModifier::Option;
const QString kEntryInbox = QString::fromLatin1(NotesDatabase::kInboxID);
const QString kEntryWork = QString::fromLatin1(NotesDatabase::kWorkFolderID);

// A dictation service that records voice notes on request and hands the test their callback.
class EntryDictation final : public IdleDictationService, public DictationRuntime
{
public:
    // Does nothing, so it adds no opens to the count the wake test takes from the keyboard.
    void restartHotkey() override { }

    bool accessibilityTrusted() override { return true; }
    bool hasEventTap() override { return true; }
    // Nothing here clears noteResult, so the service stays busy after its first start, even once
    // finishRecording has made isRecordingNote false. Since finished is not reset either, one rig
    // serves one recording.
    bool isDictationBusy() override { return bool(noteResult); }
    void startNoteCapture(const QString &folderID, NoteCaptureResult onResult) override
    {
        folders.append(folderID);
        noteResult = std::move(onResult);
    }
    bool isRecordingNote() override { return bool(noteResult) && !finished; }
    void finishRecording() override { finished = true; }
    KeyEventSource *keySource() override { return &keyboard; }

    FakeKeyEventSource keyboard;
    QStringList folders;
    NoteCaptureResult noteResult;
    bool finished = false;
};

// A delegate with the notes store open and the capture entry points wired as the launch wires
// them; slot 4 records into the Work folder.
struct EntryRig
{
    // Members go in reverse order, so the home declared first is the last to be removed, after the
    // delegate and the databases that were used in it.
    TempHome home;
    std::unique_ptr<NotesDatabase> previous = NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
    // Not owned: it points into the service made by makeCoordinator, is null until that has run,
    // and must not be used once app is reset.
    EntryDictation *dictation = nullptr;
    std::unique_ptr<AppDelegate> app;

    explicit EntryRig(const QString &logindBus = {})
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        NotesDatabase::shared().setVoiceDestination(4, QStringLiteral("Work"), kEntryWork);
        AppServices services;
        services.makeCoordinator = [this](ConfigStore &, AuthStore &) -> std::unique_ptr<DictationService> {
            auto fake = std::make_unique<EntryDictation>();
            dictation = fake.get();
            return fake;
        };
        services.loginManagerBusAddress = logindBus;
        app = std::make_unique<AppDelegate>(std::move(services));
        app->configStore().config().apiBaseURL = QStringLiteral("http://127.0.0.1:9/v1");
        // Called for its effect, not its result: it has the service made, which fills in dictation
        // before the tests reach through it for the keyboard.
        app->coordinator();
        installVoiceDestinations(app->shellHooks());
        installNoteCaptures(app->shellHooks());
        app->setupNotesCaptureObservers();
        app->setupNotesHotkeys();
    }
    ~EntryRig()
    {
        // The delegate goes first, while the notes database it was set up with is still the shared
        // one.
        app.reset();
        NotesDatabase::replaceShared(std::move(previous));
    }

    QStringList notes()
    {
        QStringList rows;
        // The query asks for no order, so compare the whole list only where a single row is
        // expected.
        NotesDatabase::shared().query("SELECT folder_id, body FROM notes WHERE deleted_at IS NULL", {},
            [&rows](const SQLiteRow &row) { rows.append(row.text(0) + u'|' + row.text(1)); });
        return rows;
    }
};

using Start = std::function<void(EntryRig &)>;

} // namespace

Q_DECLARE_METATYPE(Start)

class TestVoiceNoteEntryPoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each way in starts one voice note into its folder, and the transcript lands there as a note.
    void everyEntryPointRecordsANote_data()
    {
        // The column holds functions that take the rig because the rows are built before the test
        // body makes one.
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("folder");
        QTest::newRow("tray") << Start([](EntryRig &rig) { rig.app->toggleNoteCaptureFromMenu(); }) << kEntryInbox;
        QTest::newRow("tray voice destination 4")
            << Start([](EntryRig &rig) { rig.app->startNoteCaptureToDestination(4); }) << kEntryWork;
        QTest::newRow("dashboard") << Start([](EntryRig &rig) { rig.app->mainWindowCallbacks().onRecordNoteStart(); })
                                   << kEntryInbox;
        QTest::newRow("HUD") << Start([](EntryRig &rig) { rig.app->hudShortcutVoiceNote(); }) << kEntryInbox;
        QTest::newRow("Control+Option+4 held")
            << Start([](EntryRig &rig) { rig.dictation->keyboard.send(KeyEvent::Type::KeyDown, 21, kControlOption); })
            << kEntryWork;
        QTest::newRow("the voice-note binding held")
            << Start([](EntryRig &rig) { rig.dictation->keyboard.send(KeyEvent::Type::KeyDown, 45, kControlOption); })
            << kEntryInbox;
        // The router is static so that it is still there after this function returns, while the
        // test waits for the folder.
        QTest::newRow("murmela://notes/voice") << Start([](EntryRig &) {
            static DeepLinkRouter router({});
            router.open({QUrl(QStringLiteral("murmela://notes/voice"))}, LinkOrigin::OwnWindow);
        }) << kEntryInbox;
    }

    void everyEntryPointRecordsANote()
    {
        QFETCH(Start, start);
        QFETCH(QString, folder);
        EntryRig rig;
        start(rig);
        QTRY_COMPARE(rig.dictation->folders, QStringList {folder});
        std::optional<bool> stored;
        // The second argument is how the app answers whether the note was kept.
        rig.dictation->noteResult(QStringLiteral("milk for the weekend"), [&stored](bool answer) { stored = answer; });
        // Written on the database's queue: its answer lands on the main thread.
        for (int round = 0; round < 3 && !stored; ++round) {
            // The empty job queues behind the write, so the write is done when it returns, and
            // processEvents then delivers the answer. With three rounds at most, an answer that
            // never comes fails the compare below instead of hanging.
            murmela::test::runTask(MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
        // The optional tells no answer at all (empty) from a note that was refused (false).
        QCOMPARE(stored, std::optional(true));
        QCOMPARE(rig.notes(), QStringList {folder + QStringLiteral("|milk for the weekend")});
    }

    // A tap of a notes shortcut, let go in the usual order (modifiers first), records on
    // hands-free; the next tap ends the recording. (A hold ends it at its release.)
    void aTapOfTheShortcutRecordsUntilTheNextTap()
    {
        EntryRig rig;
        FakeKeyEventSource &keyboard = rig.dictation->keyboard;
        keyboard.send(KeyEvent::Type::KeyDown, 21, kControlOption);
        QCOMPARE(rig.dictation->folders, QStringList {kEntryWork});
        // Control goes first, leaving Option, then Option goes too, so the KeyUp arrives with no
        // modifiers. The release has to be recognised without the full combination.
        keyboard.send(KeyEvent::Type::FlagsChanged, 59, HotkeyModifier::Option);
        keyboard.send(KeyEvent::Type::FlagsChanged, 58, 0);
        keyboard.send(KeyEvent::Type::KeyUp, 21, 0);
        QVERIFY(!rig.dictation->finished);
        QVERIFY(rig.dictation->isRecordingNote());

        keyboard.send(KeyEvent::Type::KeyDown, 21, kControlOption);
        // Checked before the KeyUp: the second press itself ends the recording, and its release
        // must not start another.
        QVERIFY(rig.dictation->finished);
        keyboard.send(KeyEvent::Type::KeyUp, 21, 0);
        QCOMPARE(rig.dictation->folders, QStringList {kEntryWork});
    }

    // The keyboard may not have survived the sleep: the notes shortcuts are taken again at the
    // wake, and still record.
    void wakeRestartsTheNotesShortcuts()
    {
        DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        QDBusConnection logind = bus.connect(QStringLiteral("logind"));
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        EntryRig rig(bus.address());
        QVERIFY(launchOnly(*rig.app, {QStringLiteral("wake observer")}));
        FakeKeyEventSource &keyboard = rig.dictation->keyboard;
        // Setting up the shortcuts may already have opened the keyboard, so the wake is measured
        // as one open more than now.
        const int opens = keyboard.opens();
        QDBusMessage woke = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        // logind sends true before the sleep and false after it, so this is the wake.
        woke << false;
        QVERIFY(logind.send(woke));
        QTRY_COMPARE(keyboard.opens(), opens + 1);
        keyboard.send(KeyEvent::Type::KeyDown, 21, kControlOption);
        QCOMPARE(rig.dictation->folders, QStringList {kEntryWork});
    }
};

MURMELA_TEST_MAIN(TestVoiceNoteEntryPoints)
#include "tst_voicenoteentrypoints.moc"
