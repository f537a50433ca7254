// The delegate's preference setters: the changes that touch more than one field, restart a
// service or must reach the account service. Each writes the configuration before it returns.
#include <QPointer>
#include <QTimer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "app/sync/SyncServiceClient.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "settings/ui/SettingsPage.h"

namespace murmela {

namespace {

// One push with its own copy of everything it sends, under a token that is valid when it is sent
// (refreshed when the stored one has run out); failures are dropped: the change stays marked, and
// the next pass sends it before it pulls.
QCoro::Task<void> pushPreferences(QPointer<AppDelegate> app, std::shared_ptr<SyncServiceClient> service,
    QString baseURL, AppConfig config, QString mindReadingStyleID)
{
    try {
        if (!app)
            co_return;
        auto pendingToken = app->authStore().validAccessToken(baseURL);
        const QString token = co_await pendingToken;
        auto pendingPushPreferences = service->pushPreferences(baseURL, token, config, mindReadingStyleID);
        co_await std::move(pendingPushPreferences);
    } catch (...) {
        // The next change sends the whole configuration again.
    }
}

// An open settings page shows the change made elsewhere (the tray menu).
void postSettingsChanged()
{
    NotificationCenter::shared().post(QString::fromLatin1(SettingsPage::kChangedElsewhere));
}

} // namespace

void AppDelegate::setUILanguage(AppLanguage language)
{
    AppLanguageStore::shared().setLanguage(language, true);
    rebuildMenu();
    updateOpenWindowTitles();
    NotificationCenter::shared().post(kMainWindowRefreshNotification);
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->m_runtime->hooks.refreshVisibleSecondaryWindows)
            self->m_runtime->hooks.refreshVisibleSecondaryWindows();
        // A visible settings window is built again in the new language, on General.
        else if (self->m_windows.isVisible(WindowSlot::Settings))
            self->showSettings(SettingsTab::General);
        // A visible welcome window starts again at the wizard's first step, in the new language.
        if (!self->m_runtime->hooks.refreshVisibleSecondaryWindows && self->m_windows.isVisible(WindowSlot::Onboarding))
            self->showOnboarding();
    });
    // The UI language is not among the pushed preferences.
}

void AppDelegate::setPrivacyMode(PrivacyMode mode)
{
    AppConfig &config = configStore().config();
    config.privacyMode = mode;
    configStore().persist();
    const ShellHooks &hooks = m_runtime->hooks;
    if (mode == PrivacyMode::Private) {
        // No further copies are recorded while private.
        if (hooks.stopClipboardPoll)
            hooks.stopClipboardPoll();
    } else if (config.clipboardEnabled && hooks.restartClipboardPoll) {
        hooks.restartClipboardPoll();
    }
    pushPreferencesIfLoggedIn();
    postSettingsChanged();
}

void AppDelegate::setDictationLanguages(const DictationLanguagePreferences &preferences)
{
    DictationLanguagePreferences normalized = preferences;
    normalized.normalize();
    configStore().config().dictationLanguages = normalized;
    configStore().persist();
    pushPreferencesIfLoggedIn();
}

void AppDelegate::setCustomTransforms(const CustomTransformsCollection &collection)
{
    configStore().config().customTransforms = collection;
    configStore().persist();
    // Their shortcuts take effect before the sync starts.
    if (m_runtime->hooks.restartActionShortcuts)
        m_runtime->hooks.restartActionShortcuts();
    syncNow();
}

void AppDelegate::setNotesStorage(NotesStorage storage)
{
    AppConfig &config = configStore().config();
    config.notesStorage = storage;
    config.cloudSyncEnabled = storage == NotesStorage::CloudSync;
    configStore().persist();
    rebuildMenu();
    postSettingsChanged();
    syncNow();
}

void AppDelegate::setCloudSyncEnabled(bool enabled)
{
    AppConfig &config = configStore().config();
    config.cloudSyncEnabled = enabled;
    config.cloudHistorySync = enabled;
    config.notesStorage = enabled ? NotesStorage::CloudSync : NotesStorage::LocalOnly;
    configStore().persist();
    rebuildMenu();
    postSettingsChanged();
    syncNow();
}

void AppDelegate::setCloudHistorySync(bool enabled)
{
    configStore().config().cloudHistorySync = enabled;
    configStore().persist();
    rebuildMenu();
    postSettingsChanged();
    syncNow();
}

void AppDelegate::setNotesCloudSync(bool enabled)
{
    AppConfig &config = configStore().config();
    config.notesStorage = enabled ? NotesStorage::CloudSync : NotesStorage::LocalOnly;
    config.cloudSyncEnabled = enabled;
    configStore().persist();
    rebuildMenu();
    postSettingsChanged();
    syncNow();
}

void AppDelegate::setMicrophoneDeviceID(const std::optional<QString> &deviceID)
{
    // The store writes an absent or empty identifier as absent (the system's default input).
    configStore().saveMicrophoneDeviceID(deviceID);
}

void AppDelegate::pushPreferencesIfLoggedIn()
{
    // Read now: later changes do not alter this push.
    if (!authStore().isLoggedIn())
        return;
    const AppConfig config = configStore().config();
    const std::optional<QString> token = authStore().accessTokenFor(config.apiBaseURL);
    if (!token || token->isEmpty())
        return;
    const QString mindStyle = m_runtime->hooks.mindReadingStyleID ? m_runtime->hooks.mindReadingStyleID() : QString();
    std::shared_ptr<SyncServiceClient> service = m_runtime->syncService;
    if (!service) {
        syncService();
        service = m_runtime->syncService;
    }
    // Marked now: this push may wait for one in flight, and a pull meanwhile must keep the change.
    service->notePreferencesChanged();
    QPointer<AppDelegate> self(this);
    startPreferencePush([self, service, config, mindStyle] {
        auto run = [](QPointer<AppDelegate> self, std::shared_ptr<SyncServiceClient> service, AppConfig config,
                       QString mindStyle) -> QCoro::Task<void> {
            const QString base = config.apiBaseURL;
            auto pendingPushPreferences = pushPreferences(self, service, base, config, mindStyle);
            co_await std::move(pendingPushPreferences);
            if (!self)
                co_return;
            self->m_runtime->pushInFlight = false;
            if (auto next = std::exchange(self->m_runtime->queuedPush, std::nullopt))
                self->startPreferencePush(std::move(*next));
        };
        detach(run(self, service, config, mindStyle), QStringLiteral("Preference push"));
    });
}

void AppDelegate::startPreferencePush(std::function<void()> push)
{
    // One at a time, so an older push never reaches the service after a newer one; a newer
    // waiting push replaces an older waiting one (each sends the whole configuration).
    if (m_runtime->pushInFlight) {
        m_runtime->queuedPush = std::move(push);
        return;
    }
    m_runtime->pushInFlight = true;
    push();
}

} // namespace murmela
