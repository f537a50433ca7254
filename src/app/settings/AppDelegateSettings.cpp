// The application delegate's side of the settings window: the host of the sections and the
// record of callbacks through which every change comes back to the delegate.
#include <QHash>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/APIHealth.h"
#include "app/AppDelegate.h"
#include "app/clipboard/ClipboardInstall.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/updates/UpdateCheckAnswer.h"
#include "app/dictation/CaptureSettingsViews.h"
#include "app/links/HubLinkActions.h"
#include "app/menus/ShortcutOwners.h"
#include "app/settings/HudSettingsActions.h"
#include "app/settings/SettingsCallbacks.h"
#include "app/shell/SettingsHostView.h"
#include "app/runtime/ShellRuntime.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "dictation/hud/ui/HudSettingsView.h"
#include "dictation/session/ui/DictationLanguagesSettingsSection.h"
#include "foundation/L10n/UiText.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/ui/AppearanceSettingsPicker.h"
#include "foundation/ui/CustomTransformsSectionModel.h"
#include "foundation/ui/CustomTransformsSettingsSection.h"
#include "foundation/ui/TransformEditorSheet.h"
#include "mind/screens/DictionaryView.h"
#include "mind/screens/SnippetsView.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using uitext::t;

namespace {

// The buttons of the settings that leave the window or act on the whole application.
QWidget *makeMaintenanceSection(const SettingsActions &actions)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(24, 24, 24, 24);
    const auto button = [section, layout](QStringView key, const std::function<void()> &action) {
        auto *push = new QPushButton(t(key), section);
        push->setEnabled(bool(action));
        QObject::connect(push, &QPushButton::clicked, section, [action] {
            if (action)
                action();
        });
        layout->addWidget(push);
    };
    button(u"settings.host.checkForUpdates", actions.onCheckForUpdates);
    button(u"settings.host.repairHotkey", actions.onRepairHotkeyCapture);
    button(u"settings.host.accessibility", actions.onOpenAccessibility);
    button(u"settings.host.configFolder", actions.onOpenConfigFolder);
    button(u"settings.host.logs", actions.onOpenLogs);
    button(u"settings.host.resetOnboarding", actions.onResetOnboarding);
    layout->addStretch();
    return section;
}

// A forced check, then the menus and the dashboard re-read the update state whatever it is.
QCoro::Task<void> checkThenRefresh(QPointer<AppDelegate> app, QString base)
{
    const bool force = true;
    auto pendingCheck = AppUpdateChecker::shared().check(base, force);
    co_await std::move(pendingCheck);
    if (!app)
        co_return;
    // The user asked: the answer shows in the window they asked from.
    UpdateCheckAnswer::show(app->windows().window(WindowSlot::Settings), AppUpdateChecker::shared());
    app->rebuildMenu();
    app->bumpStatusMenuIfNeeded(true);
    NotificationCenter::shared().post(QStringLiteral("murmela.mainWindow.refresh"));
}

} // namespace

SettingsActions AppDelegate::makeSettingsActions()
{
    QPointer<AppDelegate> self(this);
    // Runs `body` on the delegate while it exists.
    const auto onSelf = [self](auto body) {
        return [self, body](const auto &...arguments) {
            if (self)
                body(*self, arguments...);
        };
    };
    SettingsEffects effects;
    effects.refreshRuntime = onSelf([](AppDelegate &app) { app.refreshRuntime(); });
    effects.rebuildMenu = onSelf([](AppDelegate &app) { app.rebuildMenu(); });
    effects.restartActionShortcuts = onSelf([](AppDelegate &app) { app.coordinator().restartActionShortcuts(); });
    effects.applyTheme = [](UiTheme theme) { AppearanceStore::shared().apply(theme); };
    effects.applyHistoryRetention = [](int days) { LocalDatabase::shared().applyRetentionPolicy(days); };
    effects.pushPreferences = onSelf([](AppDelegate &app) { app.pushPreferencesIfLoggedIn(); });
    effects.restartVoiceNoteHotkey
        = onSelf([](AppDelegate &app, const HotkeyBinding &binding) { app.restartNotesHotkeys(binding); });
    effects.restartClipboard = onSelf([](AppDelegate &app, bool enabled, qint64 maxItems, int retentionDays) {
        const ShellHooks &hooks = app.shellHooks();
        if (hooks.stopClipboardPoll)
            hooks.stopClipboardPoll();
        if (enabled && hooks.restartClipboardPoll)
            hooks.restartClipboardPoll();
        applyClipboardSettings(enabled, maxItems, retentionDays);
    });
    effects.setUILanguage = onSelf([](AppDelegate &app, AppLanguage language) { app.setUILanguage(language); });
    effects.setDictationLanguages = onSelf(
        [](AppDelegate &app, const DictationLanguagePreferences &languages) { app.setDictationLanguages(languages); });
    effects.setCustomTransforms = onSelf(
        [](AppDelegate &app, const CustomTransformsCollection &transforms) { app.setCustomTransforms(transforms); });
    effects.setCloudHistorySync = onSelf([](AppDelegate &app, bool enabled) { app.setCloudHistorySync(enabled); });
    effects.setCloudSyncEnabled = onSelf([](AppDelegate &app, bool enabled) { app.setCloudSyncEnabled(enabled); });
    effects.setPrivacyMode = onSelf([](AppDelegate &app, PrivacyMode mode) { app.setPrivacyMode(mode); });
    effects.setNotesStorage = onSelf([](AppDelegate &app, NotesStorage storage) { app.setNotesStorage(storage); });
    effects.setMicrophoneDeviceID
        = onSelf([](AppDelegate &app, const std::optional<QString> &device) { app.setMicrophoneDeviceID(device); });
    effects.syncNow = onSelf([](AppDelegate &app) { app.syncNow(); });
    effects.restartHotkey = onSelf([](AppDelegate &app) { app.coordinator().restartHotkey(); });
    effects.showLogin = onSelf([](AppDelegate &app) { app.showLogin(); });
    // The sign-in window offers the browser sign-in and reports its failures.
    effects.signInBrowser = effects.showLogin;
    effects.signOut = onSelf([](AppDelegate &app) { app.signOut(); });
    effects.openHub = onSelf([](AppDelegate &app) { HubLinkActions::openHub(app.configStore()); });
    effects.openNotificationsCenter
        = onSelf([](AppDelegate &app) { HubLinkActions::openNotificationsCenter(app.configStore()); });
    effects.openHelp = onSelf([](AppDelegate &app) { HubLinkActions::openHelp(app.configStore()); });
    effects.showOfflineModel = onSelf([](AppDelegate &app) { app.showOfflineModel(); });
    effects.openAccessibility = onSelf([](AppDelegate &app) { app.openAccessibilitySettings(); });
    effects.openConfigFolder = onSelf([](AppDelegate &app) { HubLinkActions::openConfigFolder(app.configStore()); });
    effects.openLogs = [] { HubLinkActions::openLogsFolder(); };
    effects.resetOnboarding = onSelf([](AppDelegate &app) { app.resetOnboarding(); });
    effects.showMainWindow = onSelf([](AppDelegate &app) { app.presentMainWindow(true); });
    effects.checkForUpdates = [self] {
        if (!self)
            return;
        const QString base = APIHealth::shared().activeBaseURL().value_or(self->configStore().config().apiBaseURL);
        detach(checkThenRefresh(self, base), QStringLiteral("update check from the settings"));
    };
    effects.openUpdate = [] { AppUpdateChecker::shared().openDownload(); };
    SettingsActions actions = SettingsCallbacks::make(configStore(), std::move(effects));
    // The HUD's switch, look and place (their effects are left empty above): stored, then applied
    // to the HUD through the coordinator.
    HudSettingsActions::fill(actions, *this);
    return actions;
}

void AppDelegate::showSettings()
{
    showSettings(SettingsTab::General);
}

void AppDelegate::showSettings(SettingsTab tab)
{
    // Its dictionary, snippets and clipboard sections read the stores.
    if (laterOnceStoresOpen([tab](AppDelegate &app) { app.showSettings(tab); }))
        return;
    QPointer<AppDelegate> self(this);
    m_windows.setRootFactory(WindowSlot::Settings, [self, tab]() -> QWidget * {
        if (!self)
            return nullptr;
        const SettingsActions actions = self->makeSettingsActions();
        auto *host = new SettingsHostView;
        const AppConfig &config = self->configStore().config();
        // The section each tab opens on; tabs without a section of their own open the first.
        QHash<SettingsTab, int> sectionOfTab;
        const auto add
            = [host, &sectionOfTab](QStringView key, QWidget *section, std::initializer_list<SettingsTab> tabs) {
                  for (SettingsTab each : tabs)
                      sectionOfTab.insert(each, host->sectionCount());
                  host->addSection(t(key), section);
              };
        add(u"settings.host.microphone", createMicrophoneSettingsSection(actions, config), {SettingsTab::General});
        add(u"settings.host.languages",
            new DictationLanguagesSettingsSection(config.dictationLanguages, actions.onDictationLanguagesChange), {});
        add(u"settings.host.hotkey", createHotkeyHealthSection(actions), {SettingsTab::Shortcuts});
        add(u"settings.host.hud", createHudSettingsScreen(self->configStore(), actions), {SettingsTab::MicrophoneHUD});
        add(u"settings.host.appearance",
            new AppearanceSettingsPicker(config.uiTheme, actions.onUiThemeChange, AppearanceStore::shared()),
            {SettingsTab::Appearance});
        auto *transforms = new CustomTransformsSectionModel(config.customTransforms, actions.onCustomTransformsChange);
        auto *transformsSection = new CustomTransformsSettingsSection(transforms);
        // A transform's shortcut may not take a key another action holds.
        transformsSection->setShortcutCheck([&app = *self](const CustomTransform &edited) {
            return ShortcutOwners::refusingHeldKeys(app, [shortcut = edited.shortcut] { return shortcut; });
        });
        transforms->setParent(transformsSection);
        add(u"settings.host.transforms", transformsSection, {SettingsTab::Style});
        // Each showing starts a background sync pass, then reads the rows anew. Their lists fill the pane.
        QWidget *dictionary = new DictionaryView(DictionaryView::Presentation::Settings, actions.onSyncNow);
        dictionary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        add(u"settings.tab.dictionary", dictionary, {SettingsTab::Dictionary});
        QWidget *snippets = new SnippetsView(SnippetsView::Presentation::Settings, actions.onSyncNow);
        snippets->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        add(u"settings.tab.snippets", snippets, {SettingsTab::Snippets});
        add(u"settings.host.clipboard", createClipboardSettingsSection(actions, config), {SettingsTab::Privacy});
        add(u"settings.host.offlineModel", createOfflineModelView(), {});
        add(u"settings.host.maintenance", makeMaintenanceSection(actions), {SettingsTab::Advanced});
        host->showSection(sectionOfTab.value(tab, 0));
        return host;
    });
    m_windows.open(WindowSlot::Settings);
}

} // namespace murmela
