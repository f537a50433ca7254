/*
 * Builds the microphone and on-device model views and writes capture choices back to the
 * configuration. Both writers change the configuration in memory first and then persist it; the
 * hotkey writer goes on to refresh the runtime, rebuild the menu and post a change notification.
 * The model window's slot is given a factory rather than a finished panel.
 */
#include "app/dictation/CaptureSettingsViews.h"

#include "app/AppDelegate.h"
#include "app/dictation/DictationService.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "app/shell/WindowSlots.h"
#include "dictation/audio/ui/MicrophoneSettingsSection.h"
#include "dictation/engines/ui/OfflineModelView.h"
#include "foundation/config/ConfigStore.h"
#include "settings/SettingsActions.h"
#include "settings/ui/SettingsPage.h"
#include "base/NotificationCenter.h"

namespace murmela {

QWidget *createMicrophoneSettingsSection(const SettingsActions &actions, const AppConfig &config, QWidget *parent)
{
    auto *section = new MicrophoneSettingsSection(
        config.microphoneDeviceID.value_or(QString()), actions.onMicrophoneDeviceChange, true, parent);
    // As on the welcome window and the dashboard: without a sound settings program, the help.
    section->setOpenSettingsHandler([] { openMicrophoneSettings(); });
    return section;
}

QWidget *createOfflineModelView(QWidget *parent)
{
    return new OfflineModelView(nullptr, parent);
}

void saveMicrophoneDevice(ConfigStore &store, const std::optional<QString> &deviceID)
{
    // The system default has a single stored form: an empty id becomes no value, while an id such
    // as "mic-1" is kept as it is. createMicrophoneSettingsSection() turns no value back into an
    // empty id.
    store.config().microphoneDeviceID
        = deviceID && !deviceID->isEmpty() ? deviceID : std::optional<QString>(std::nullopt);
    store.persist();
}

void applyDictationHotkey(AppDelegate &app, const HotkeyBinding &binding)
{
    AppConfig &config = app.configStore().config();
    config.dictationHotkey = binding;
    // A binding without a legacy mode leaves this field at its previous value.
    if (const auto mode = binding.legacyHotkeyMode())
        config.hotkey = *mode;
    app.configStore().persist();
    app.refreshRuntime();
    app.rebuildMenu();
    NotificationCenter::shared().post(QString::fromLatin1(SettingsPage::kChangedElsewhere));
}

void installCaptureSettingsWindows(AppDelegate &app)
{
    app.windows().setRootFactory(WindowSlot::OfflineModel, [] { return createOfflineModelView(); });
}

void showCaptureSettings(AppDelegate &app)
{
    // The hotkeys, their health and the repair live in the settings window.
    app.showSettings(SettingsTab::Shortcuts);
}

} // namespace murmela
