#include "app/dictation/CaptureSettingsViews.h"

#include <QVBoxLayout>

#include "app/AppDelegate.h"
#include "app/dictation/DictationService.h"
#include "app/menus/ShortcutOwners.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "app/shell/WindowSlots.h"
#include "dictation/audio/ui/MicrophoneSettingsSection.h"
#include "dictation/engines/ui/OfflineModelView.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "dictation/hotkeys/ui/ShortcutSettingsView.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/ShortcutRecorder.h"
#include "settings/SettingsActions.h"

namespace murmela {

QWidget *createMicrophoneSettingsSection(const SettingsActions &actions, const AppConfig &config, QWidget *parent)
{
    auto *section = new MicrophoneSettingsSection(
        config.microphoneDeviceID.value_or(QString()), actions.onMicrophoneDeviceChange, true, parent);
    // As on the welcome window and the dashboard: without a sound settings program, the help.
    section->setOpenSettingsHandler([] { openMicrophoneSettings(); });
    return section;
}

QWidget *createHotkeyHealthSection(const SettingsActions &actions, QWidget *parent)
{
    return new HotkeyHealthSection(actions.onRepairHotkeyCapture, nullptr, parent);
}

QWidget *createOfflineModelView(QWidget *parent)
{
    return new OfflineModelView(nullptr, parent);
}

void saveMicrophoneDevice(ConfigStore &store, const std::optional<QString> &deviceID)
{
    store.config().microphoneDeviceID
        = deviceID && !deviceID->isEmpty() ? deviceID : std::optional<QString>(std::nullopt);
    store.persist();
}

void applyDictationHotkey(AppDelegate &app, const HotkeyBinding &binding)
{
    AppConfig &config = app.configStore().config();
    config.dictationHotkey = binding;
    if (const auto mode = binding.legacyHotkeyMode())
        config.hotkey = *mode;
    app.configStore().persist();
    app.refreshRuntime();
    app.rebuildMenu();
}

void installCaptureSettingsWindows(AppDelegate &app)
{
    app.windows().setRootFactory(WindowSlot::OfflineModel, [] { return createOfflineModelView(); });
    app.windows().setRootFactory(WindowSlot::Shortcuts, [&app] {
        SettingsActions actions;
        actions.onRepairHotkeyCapture = [&app] { app.coordinator().restartHotkey(); };
        actions.onMicrophoneDeviceChange
            = [&app](const std::optional<QString> &deviceID) { saveMicrophoneDevice(app.configStore(), deviceID); };
        const AppConfig &config = app.configStore().config();
        auto *view = new QWidget;
        auto *layout = new QVBoxLayout(view);
        layout->setContentsMargins(Grid::page, Grid::page, Grid::page, Grid::page);
        layout->setSpacing(Grid::section);
        auto *shortcut = new ShortcutSettingsView(
            config.dictationHotkey.value_or(HotkeyBinding::fromLegacy(config.hotkey)),
            [&app](const HotkeyBinding &binding) { applyDictationHotkey(app, binding); }, actions.onRepairHotkeyCapture,
            nullptr, view);
        // A key another action holds stays with it.
        shortcut->recorder()->setValidator(
            ShortcutOwners::refusingHeldKeys(app, [&app]() -> std::optional<HotkeyBinding> {
                const AppConfig &now = app.configStore().config();
                return now.dictationHotkey.value_or(HotkeyBinding::fromLegacy(now.hotkey));
            }));
        layout->addWidget(shortcut);
        auto *microphone = createMicrophoneSettingsSection(actions, config, view);
        microphone->layout()->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(microphone);
        return view;
    });
}

void showCaptureSettings(AppDelegate &app)
{
    app.windows().open(WindowSlot::Shortcuts);
}

} // namespace murmela
