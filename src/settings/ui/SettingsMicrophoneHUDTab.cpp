/*
 * Fills the tab with the HUD's settings screen, passing it the stored configuration and callbacks
 * copied from the context's actions, so the tab itself handles no change.
 */
#include "settings/ui/SettingsMicrophoneHUDTab.h"

#include <QVBoxLayout>

#include "dictation/hud/ui/HudSettingsView.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

HudSettingsView::Callbacks forwardedTo(const SettingsActions &actions)
{
    HudSettingsView::Callbacks callbacks;
    callbacks.onConfigChange = actions.onHudConfigChange;
    callbacks.onAnchorPresetChange = actions.onHudAnchorPresetChange;
    callbacks.onResetPosition = actions.onHudResetPosition;
    callbacks.onRevealForPositioning = actions.onHudRevealForPositioning;
    callbacks.onNudgePosition = actions.onHudNudgePosition;
    callbacks.onShowRecordingHUDChange = actions.onShowRecordingHUDChange;
    return callbacks;
}

} // namespace

SettingsMicrophoneHUDTab::SettingsMicrophoneHUDTab(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
{
    ConfigStore *store = context.configStore;
    m_screen = new HudSettingsView(
        store->config().hudConfig, store->config().showRecordingHUD, forwardedTo(context.actions), kNudgeStep, this);
    // The screen starts from the values read above and reads them again on each appearance, which
    // picks up changes made elsewhere. The lambda holds the store's pointer and not the context,
    // which need not outlive the constructor.
    m_screen->onAppear
        = [screen = m_screen, store] { screen->reload(store->config().hudConfig, store->config().showRecordingHUD); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);
}

} // namespace murmela

#include "moc_SettingsMicrophoneHUDTab.cpp"
