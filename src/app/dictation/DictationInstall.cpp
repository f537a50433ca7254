// Connects the dictation service and the shell to one another: the shell runtime's hooks into
// the service, the HUD's destinations into the shell, the dashboard's voice-note buttons.
#include "app/dictation/DictationInstall.h"

#include <QPointer>

#include "app/AppDelegate.h"
#include "app/DelegateAction.h"
#include "app/dictation/CaptureSettingsViews.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/runtime/ShellRuntime.h"
#include "app/voice/VoiceInstall.h"
#include "base/Coro.h"
#include "dictation/hud/RecordingHUD.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"

namespace murmela {

namespace {

void connectHudDestinations(AppDelegate &app)
{
    DictationCoordinator *session = CoordinatorDictation::sessionOf(app.coordinator());
    if (!session)
        return;
    auto call = [&app](void (AppDelegate::*member)()) {
        return onApp(app, [member](AppDelegate &each) { (each.*member)(); });
    };
    session->onOpenStyleSettings = call(&AppDelegate::hudShortcutStyle);
    session->onOpenSettings = call(&AppDelegate::hudShortcutSettings);
    session->onStartVoiceNote = call(&AppDelegate::startNoteCaptureFromUI);
    session->onOpenScratchpad = call(&AppDelegate::showScratchpad);
    session->onOpenNotes = navigateOnApp(app, NavigationSection::Notes);
    session->onOpenMind = navigateOnApp(app, NavigationSection::Mind);
    session->onOpenVoiceLibrary = navigateOnApp(app, NavigationSection::Voice);
    session->onOpenInsights = navigateOnApp(app, NavigationSection::Insights);
    session->onOpenMeetings = navigateOnApp(app, NavigationSection::Meetings);
    session->onOpenSelf = navigateOnApp(app, NavigationSection::SelfSection);
    session->onPolishPreferencesChanged = call(&AppDelegate::pushPreferencesIfLoggedIn);
    session->onDictationBooked = onApp(
        app, [](AppDelegate &each) { detach(each.syncInsightsIfLoggedIn(), QStringLiteral("Insights upload")); });
}

// A dictation that asked for a note or a reminder goes to the notes' capture results; with no
// notes store open the delivery keeps none, and the words are delivered as dictated.
void connectVoiceIntents(AppDelegate &app)
{
    auto *dictation = dynamic_cast<CoordinatorDictation *>(&app.coordinator());
    if (!dictation)
        return;
    const ShellHooks &hooks = app.shellHooks();
    DictationDelivery &delivery = dictation->delivery();
    delivery.ingestVoiceIntentNote = hooks.ingestVoiceIntentNote;
    delivery.ingestVoiceIntentReminder = hooks.ingestVoiceIntentReminder;
}

} // namespace

void connectDictation(AppDelegate &app)
{
    installCaptureSettingsWindows(app);
    QPointer<AppDelegate> self(&app);
    ShellHooks &hooks = app.shellHooks();
    hooks.restartActionShortcuts = onApp(app, [](AppDelegate &each) { each.coordinator().restartActionShortcuts(); });
    hooks.pasteLastTranscript = onApp(app, [](AppDelegate &each) { each.coordinator().pasteLastTranscript(); });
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
    MainWindowCallbacks &dashboard = app.dashboardHooks();
    dashboard.onRecordNoteStart = onApp(app, [](AppDelegate &each) { each.startNoteCaptureFromUI(); });
    dashboard.onRecordNoteStop = onApp(app, [](AppDelegate &each) {
        DictationRuntime *runtime = each.dictationRuntime();
        if (runtime && runtime->isRecordingNote())
            runtime->finishRecording();
    });
    dashboard.onOpenCaptureHealth = onApp(app, [](AppDelegate &each) { showCaptureSettings(each); });
}

void installDictation(AppDelegate &app)
{
    QPointer<AppDelegate> self(&app);
    app.coordinator().setOnDictationActiveChange([self](bool active) {
        QMetaObject::invokeMethod(
            self,
            [self, active] {
                if (!self)
                    return;
                self->menuState().setDictationActive(active);
                self->statusItem().refresh();
                // A dictation opens the microphone: a grant that was missing may be there now.
                if (!active)
                    self->permissionsMayHaveChanged();
            },
            Qt::QueuedConnection);
    });
    // The clipboard library's window.
    app.coordinator().setOnOpenClipboardLibrary([self] {
        if (self)
            self->openSection(NavigationSection::Clipboard);
    });
    connectHudDestinations(app);
    connectVoiceIntents(app);
    connectVoiceWorkflows(app);
}

void startDictation(AppDelegate &app)
{
    // The dictation's runtime guard starts with it.
    app.coordinator().start();
}

} // namespace murmela
