// Connects the parts the delegate owns to one another: the shell runtime's hooks into the
// dictation service, the HUD's destinations into the shell, the dashboard's voice-note buttons.
#include <QPointer>

#include "app/AppDelegate.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/DelegateAction.h"
#include "app/dictation/CaptureSettingsViews.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/shell/MainWindowView.h"
#include "app/runtime/ShellRuntime.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/session/DictationCoordinator.h"

namespace murmela {

void AppDelegate::connectShellHooks()
{
    QPointer<AppDelegate> self(this);
    ShellHooks &hooks = shellHooks();
    hooks.restartActionShortcuts = onApp(*this, [](AppDelegate &app) { app.coordinator().restartActionShortcuts(); });
    hooks.pasteLastTranscript = onApp(*this, [](AppDelegate &app) { app.coordinator().pasteLastTranscript(); });
    hooks.applyWorkflow = [self](const QString &id) {
        if (self)
            self->coordinator().applyWorkflow(id);
    };
    // Only the two values change on the panel: a recording on the HUD keeps its capsule (binding
    // the HUD again would place it at its anchor).
    hooks.showHudPolishState = [self](bool enabled, AutoCleanupLevel level) {
        DictationCoordinator *session = self ? CoordinatorDictation::sessionOf(self->coordinator()) : nullptr;
        if (auto *panel = session ? dynamic_cast<hud::RecordingHUD *>(&session->hud()) : nullptr)
            panel->showPolishState(enabled, level);
    };

    // The dashboard's voice-note buttons and its way to the capture health.
    m_dashboardHooks.onRecordNoteStart = onApp(*this, [](AppDelegate &app) { app.startNoteCaptureFromUI(); });
    m_dashboardHooks.onRecordNoteStop = onApp(*this, [](AppDelegate &app) {
        DictationRuntime *runtime = app.dictationRuntime();
        if (runtime && runtime->isRecordingNote())
            runtime->finishRecording();
    });
    // The dashboard's update banner.
    m_dashboardHooks.updateOffer = []() -> std::optional<QString> {
        const AppUpdateChecker &checker = AppUpdateChecker::shared();
        return checker.shouldPromptUpdate() ? checker.latestVersion() : std::nullopt;
    };
    m_dashboardHooks.onOpenUpdate = [] { AppUpdateChecker::shared().openDownload(); };
    m_dashboardHooks.onDismissUpdate = [self] {
        AppUpdateChecker::shared().dismissPromptForCurrentLatest();
        if (self)
            self->rebuildMenu();
    };
    m_dashboardHooks.onCheckForUpdates = onApp(*this, [](AppDelegate &app) { app.checkForAppUpdate(true); });
    m_dashboardHooks.onOpenCaptureHealth = onApp(*this, [](AppDelegate &app) { showCaptureSettings(app); });
}

void AppDelegate::connectHudDestinations()
{
    DictationCoordinator *session = CoordinatorDictation::sessionOf(coordinator());
    if (!session)
        return;
    auto call = [this](void (AppDelegate::*member)()) {
        return onApp(*this, [member](AppDelegate &app) { (app.*member)(); });
    };
    session->onOpenStyleSettings = call(&AppDelegate::hudShortcutStyle);
    session->onOpenSettings = call(&AppDelegate::hudShortcutSettings);
    session->onStartVoiceNote = call(&AppDelegate::startNoteCaptureFromUI);
    session->onOpenScratchpad = call(&AppDelegate::showScratchpad);
    session->onOpenNotes = navigateOnApp(*this, NavigationSection::Notes);
    session->onOpenMind = navigateOnApp(*this, NavigationSection::Mind);
    session->onOpenVoiceLibrary = navigateOnApp(*this, NavigationSection::Voice);
    session->onOpenInsights = navigateOnApp(*this, NavigationSection::Insights);
    session->onOpenMeetings = navigateOnApp(*this, NavigationSection::Meetings);
    session->onOpenSelf = navigateOnApp(*this, NavigationSection::SelfSection);
    session->onPolishPreferencesChanged = call(&AppDelegate::pushPreferencesIfLoggedIn);
}

} // namespace murmela
