// The dashboard's side of the delegate: the main window's root view and what its buttons do.
#include <QPointer>

#include "app/runtime/AccessibilityAlert.h"
#include "app/AppDelegate.h"
#include "app/DelegateAction.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/shell/Dashboard.h"
#include "app/links/HubLinkActions.h"
#include "app/shell/MainWindowView.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/session/DictationCoordinator.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

namespace {

// Both test callbacks ask for the coordinator again on each press and check the result for null,
// so neither keeps a pointer from the time the window was built.
DictationCoordinator *testCoordinator(AppDelegate &app)
{
    return CoordinatorDictation::sessionOf(app.coordinator());
}

} // namespace

// The dashboard hooks are read as they stand when this runs. One that is set later doesn't reach a
// record already built, so the hooks have to be in place before the root view is made.
MainWindowCallbacks AppDelegate::mainWindowCallbacks()
{
    MainWindowCallbacks callbacks;
    callbacks.onOpenHub = onApp(*this, [](AppDelegate &app) { HubLinkActions::openHub(app.configStore()); });
    callbacks.onOpenDictionary = navigateOnApp(*this, NavigationSection::Dictionary);
    callbacks.onOpenSnippets = navigateOnApp(*this, NavigationSection::Snippets);
    callbacks.onOpenHistory = onApp(*this, [](AppDelegate &app) { app.showHistory(); });
    callbacks.onOpenVoiceLibrary = navigateOnApp(*this, NavigationSection::Voice);
    callbacks.onOpenInsights = navigateOnApp(*this, NavigationSection::Insights);
    callbacks.onOpenNotes = navigateOnApp(*this, NavigationSection::Notes);
    callbacks.onOpenMind = navigateOnApp(*this, NavigationSection::Mind);
    callbacks.onOpenMeetings = navigateOnApp(*this, NavigationSection::Meetings);
    callbacks.onOpenSelf = navigateOnApp(*this, NavigationSection::SelfSection);
    // Voice notes come with the notes capture: left empty, the button stays disabled.
    callbacks.onRecordNoteStart = m_dashboardHooks.onRecordNoteStart;
    callbacks.onRecordNoteStop = m_dashboardHooks.onRecordNoteStop;
    callbacks.onShowLogin = onApp(*this, [](AppDelegate &app) { app.showLogin(); });
    callbacks.onOpenAccessibility = onApp(*this, [](AppDelegate &app) { app.openAccessibilitySettings(); });
    callbacks.onOpenSettings = onApp(*this, [](AppDelegate &app) { app.showSettings(); });
    callbacks.onRefreshRuntime = onApp(*this, [](AppDelegate &app) { app.refreshRuntime(); });
    // The test callbacks live in the view and may be called after the delegate is destroyed. The
    // pointer then reads null, which they treat like a missing coordinator.
    QPointer<AppDelegate> self(this);
    // Without a coordinator the failure is reported at once, inside the call, so the caller isn't
    // left waiting for a recording that never began.
    callbacks.onTestRecordStart = [self](std::function<void(const QString &)> onFailed) {
        DictationCoordinator *coordinator = self ? testCoordinator(*self) : nullptr;
        if (!coordinator) {
            onFailed(AppLanguageStore::shared().t(u"main.testUnavailable"));
            return;
        }
        coordinator->startManualRecording(std::move(onFailed));
    };
    // An absent transcript stands for a test that gave nothing. MainWindowState::testFinished
    // takes the same type and turns it into the message for no result.
    callbacks.onTestRecordStop = [self](std::function<void(const std::optional<QString> &)> onResult) {
        DictationCoordinator *coordinator = self ? testCoordinator(*self) : nullptr;
        if (!coordinator) {
            onResult(std::nullopt);
            return;
        }
        // The handler has to be in place before the recording is finished, because a result that
        // came during finishRecording() would otherwise find the previous handler or none.
        coordinator->testResultHandler = std::move(onResult);
        coordinator->finishRecording();
    };
    // This needs nothing from the delegate. After a denial, or when the grant has to be switched
    // off and on again, the user is sent to the system's settings, since a new request may bring
    // no prompt. Any other status asks for access directly.
    callbacks.onMicrophoneAction = [] {
        if (MicrophonePermission::systemStatus() == MicrophonePermission::SystemStatus::denied
            || PermissionsStore::needsMicRetoggle())
            openMicrophoneSettings();
        else
            MicrophonePermission::requestAccess();
    };
    callbacks.updateOffer = m_dashboardHooks.updateOffer;
    callbacks.onOpenUpdate = m_dashboardHooks.onOpenUpdate;
    callbacks.onDismissUpdate = m_dashboardHooks.onDismissUpdate;
    callbacks.onCheckForUpdates = m_dashboardHooks.onCheckForUpdates;
    callbacks.onOpenCaptureHealth = m_dashboardHooks.onOpenCaptureHealth;
    return callbacks;
}

// The state comes first because the view takes it by reference, and it gets its parent only once
// the view exists. As a child of the view it is deleted by the QWidget base destructor, so it is
// still alive while the view's own destructor runs. The view is returned without a parent, for the
// caller to place.
QWidget *AppDelegate::makeMainWindowRootView()
{
    ModelManager &models = ModelManager::shared();
    auto *state = new MainWindowState(configStore(), models, DashboardPermissions::system());
    auto *view = new MainWindowView(authStore(), configStore(), models, *state, mainWindowCallbacks());
    state->setParent(view);
    return view;
}

// Only the factory is registered here. Each call to it builds a new view with its own state and a
// fresh set of callbacks, so the hooks are read then and not at this point.
void AppDelegate::installDashboard()
{
    m_windows.setRootFactory(WindowSlot::Main, [this] { return makeMainWindowRootView(); });
}

} // namespace murmela
