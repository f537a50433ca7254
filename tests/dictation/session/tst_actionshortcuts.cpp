#include <QApplication>
#include <QTest>

#include "account/AuthStore.h"
#include "dictation/session/DictationActions.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "dictation/session/LastTranscriptStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "platform/linux/X11KeyEventSource.h"
#include "SessionFakes.h"
#include "support/LoggedText.h"
#include "support/DesktopSession.h"
#include "support/TestMain.h"
#include "support/XTestKeyboard.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace std::chrono_literals;

namespace {

const HotkeyBinding kTransformShortcut {
    HotkeyHoldKind::Chord, 17, HotkeyModifier::Control | HotkeyModifier::Option, HotkeyTrigger::Tap};

// The coordinator's action shortcuts on the real X keyboard source, with recording steps the
// test drives and the insertion over an editor held in memory.
struct ShortcutsRig : test::SessionTestEnvironment, test::DeliveryDesktop
{
    ShortcutsRig()
    {
        configStore.emplace();
        AppConfig &config = configStore->config();
        config.handsFreeEnabled = true;
        CustomTransform shorten;
        shorten.id = QStringLiteral("SHORT");
        shorten.name = QStringLiteral("shorten");
        shorten.prompt = QStringLiteral("Make it shorter");
        shorten.shortcut = kTransformShortcut;
        config.customTransforms.items = {shorten};
        configStore->persist();
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        actions = std::make_unique<DictationActions>(delivery, insertion, targets, nullptr, test::immediateActions());
        auto hudOwned = std::make_unique<test::FakeRecordingHUD>();
        auto stepsOwned = std::make_unique<test::FakeSessionSteps>();
        hud = hudOwned.get();
        steps = stepsOwned.get();
        steps->startAtOnce = true;
        DictationCoordinator::Collaborators collaborators;
        collaborators.hud = std::move(hudOwned);
        collaborators.steps = std::move(stepsOwned);
        collaborators.targets = &targets;
        collaborators.actions = actions.get();
        coordinator
            = std::make_unique<DictationCoordinator>(*configStore, *authStore, &source, std::move(collaborators));
        coordinator->onOpenClipboardLibrary = [this] { ++clipboardOpened; };
        coordinator->tapShortcuts().setOwnTextInputCheck([] { return false; });
        tracker.install();
        targets.captureDictationTargetFromFrontmost();
    }
    ~ShortcutsRig() { coordinator.reset(); }

    X11KeyEventSource source;
    DictationDelivery delivery {insertion, targets};
    std::unique_ptr<DictationActions> actions;
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    test::FakeRecordingHUD *hud = nullptr;
    test::FakeSessionSteps *steps = nullptr;
    std::unique_ptr<DictationCoordinator> coordinator;
    int clipboardOpened = 0;
};

} // namespace

// Each action shortcut pressed on the X display (XTest) reaches its action through the
// coordinator's tap-shortcut monitor.
class TestActionShortcuts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // On an X display of its own: keys pressed there reach no other test, nor theirs this one.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_keyboard = std::make_unique<test::XTestKeyboard>();
        QVERIFY2(m_keyboard->error().isEmpty(), qPrintable(m_keyboard->error()));
    }
    void cleanupTestCase() { m_keyboard.reset(); }

    void handsFreeStartsAndFinishes()
    {
        ShortcutsRig rig;
        rig.coordinator->restartActionShortcuts();
        // Right Ctrl stands for fn: fn+Space.
        chord({XK_Control_R}, XK_space);
        QTRY_COMPARE(rig.steps->prepared.size(), 1);
        QVERIFY(rig.coordinator->isRecording);
        QVERIFY(rig.coordinator->isHandsFreeSession);
        chord({XK_Control_R}, XK_space);
        QTRY_COMPARE(rig.steps->finished.size(), 1);
        // During the transcription the shortcut does nothing.
        QVERIFY(rig.coordinator->isProcessing);
        chord({XK_Control_R}, XK_space);
        QTest::qWait(200);
        QCOMPARE(rig.steps->prepared.size(), 1);
    }

    // A tap whose key-down came just before the capture restarts (as it does once the microphone
    // is found working) still starts the dictation: the restart runs right after the source has
    // delivered the key-down, before the shortcut's handler had its turn.
    void aTapJustBeforeACaptureRestartIsKept()
    {
        ShortcutsRig rig;
        rig.configStore->config().handsFreeHotkey = HotkeyBinding {
            HotkeyHoldKind::Chord, 49, HotkeyModifier::Control | HotkeyModifier::Option, HotkeyTrigger::Tap};
        rig.configStore->persist();
        rig.coordinator->start();
        int restarts = 0;
        QObject::connect(&rig.source, &KeyEventSource::keyEvent, rig.coordinator.get(), [&](const KeyEvent &event) {
            if (event.type == KeyEvent::Type::KeyDown && event.keyCode == 49) {
                rig.coordinator->restartHotkey();
                ++restarts;
            }
        });
        chord({XK_Control_L, XK_Alt_L}, XK_space);
        QTRY_COMPARE(rig.steps->prepared.size(), 1);
        QCOMPARE(restarts, 1);
        QVERIFY(rig.coordinator->isHandsFreeSession);
        QVERIFY(test::loggedText().contains(QStringLiteral("Hotkey restarted")));
    }

    void pasteLastInsertsTheLastTranscript()
    {
        ShortcutsRig rig;
        rig.accessibility.acceptsInsert = true;
        LastTranscriptStore::update(QStringLiteral("Meet at noon."));
        rig.coordinator->restartActionShortcuts();
        chord({XK_Control_L, XK_Super_L}, XK_v);
        QTRY_COMPARE(rig.accessibility.field->value, QStringLiteral("Dear Ann, Meet at noon."));
    }

    void clipboardLibraryAndHUDMenu()
    {
        ShortcutsRig rig;
        rig.coordinator->restartActionShortcuts();
        chord({XK_Shift_L, XK_Control_L, XK_Alt_L}, XK_v);
        QTRY_COMPARE(rig.clipboardOpened, 1);
        chord({XK_Shift_L, XK_Super_L}, XK_h);
        QTRY_VERIFY(rig.hud->calls.contains(QStringLiteral("toggleHoverMenu")));
    }

    void customTransformRunsOverTheSelection()
    {
        ShortcutsRig rig;
        rig.accessibility.setField(QStringLiteral("a long sentence"), 0, 15);
        rig.coordinator->restartActionShortcuts();
        // Signed out: the action reaches the account check and says so.
        chord({XK_Control_L, XK_Alt_L}, XK_t);
        QTRY_COMPARE(
            rig.notifications->titles, QStringList {AppLanguageStore::shared().t(u"notify.commandSignIn.title")});
        QTRY_VERIFY(!rig.coordinator->isProcessing);
    }

private:
    void chord(const QList<unsigned long> &modifiers, unsigned long keysym)
    {
        m_keyboard->tapChord(modifiers + QList<unsigned long> {keysym});
    }

    std::unique_ptr<test::XTestKeyboard> m_keyboard;
};

MURMELA_TEST_OWN_DISPLAY_MAIN(TestActionShortcuts)
#include "tst_actionshortcuts.moc"
