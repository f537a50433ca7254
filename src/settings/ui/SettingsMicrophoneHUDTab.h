#pragma once

#include <QWidget>

#include "settings/ui/SettingsContext.h"

namespace murmela {

class HudSettingsView;

// The Microphone & HUD tab: hosts the HUD's settings screen, loaded from the configuration each
// time it comes into view, nudging by 16 points, every change forwarded to the context's actions.
class SettingsMicrophoneHUDTab final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kNudgeStep = 16;

    explicit SettingsMicrophoneHUDTab(const SettingsContext &context, QWidget *parent = nullptr);

    HudSettingsView *screen() const { return m_screen; }

private:
    HudSettingsView *m_screen;
};

} // namespace murmela
