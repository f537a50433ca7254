#pragma once

#include <functional>

#include <QColor>
#include <QWidget>

#include "foundation/config/HudConfig.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace murmela {

class HudPreview;

// The screen on which the user shapes the recording HUD: a live preview above five groups of
// controls (the switch, size and position, behaviour, quick-menu buttons, looks). It owns no
// configuration: after every edit it hands the whole new record to `onConfigChange`, and the
// positioning commands go out as callbacks of their own. Main thread.
class HudSettingsView final : public QWidget
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void(const HudConfig &)> onConfigChange;
        std::function<void(HudAnchorPreset)> onAnchorPresetChange;
        std::function<void()> onResetPosition;
        std::function<void()> onRevealForPositioning;
        /// Offsets in points with y downwards: the up button sends (0, -step).
        std::function<void(double dx, double dy)> onNudgePosition;
        /// The HUD's switch changed (not for the value loaded).
        std::function<void(bool)> onShowRecordingHUDChange;
    };

    HudSettingsView(
        HudConfig config, bool showRecordingHUD, Callbacks callbacks, double nudgeStep = 16, QWidget *parent = nullptr);

    const HudConfig &config() const { return m_config; }
    bool showRecordingHUD() const { return m_showRecordingHUD; }
    /// Takes a stored record and switch as they are now, calling nothing.
    void reload(const HudConfig &config, bool showRecordingHUD);
    HudPreview *preview() const { return m_preview; }
    QColor accentPickerColor() const { return m_accentPickerColor; }
    /// The accent picker's change: the colour, opaque, becomes the record's accent.
    void setAccentPickerColor(const QColor &color);
    /// Reloads the record each time the screen comes into view; empty: never.
    std::function<void()> onAppear;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makePreviewSection();
    QWidget *makeSwitchSection();
    QWidget *makePositionSection();
    QWidget *makeBehaviourSection();
    QWidget *makeQuickMenuSection();
    QWidget *makeVisualSection();
    QWidget *makeNudgePad();
    QCheckBox *makeSwitch(const QString &key, bool HudConfig::*field);
    template <typename E> QComboBox *makePicker(const QString &key, E HudConfig::*field, const QStringList &labelKeys);
    QWidget *makeSlider(const QString &name, int steps, std::function<double(int)> valueAt,
        std::function<int(const HudConfig &)> positionOf, std::function<void(HudConfig &, double)> store,
        std::function<QString(double)> format);
    void write(const std::function<void(HudConfig &)> &edit);
    void syncControls();

    HudConfig m_config;
    bool m_showRecordingHUD = false;
    Callbacks m_callbacks;
    double m_nudgeStep;
    QColor m_accentPickerColor;
    HudPreview *m_preview = nullptr;
    QButtonGroup *m_previewStates = nullptr;
    QPushButton *m_accentButton = nullptr;
    QCheckBox *m_showSwitch = nullptr;
    // Each control sets itself from the record.
    QList<std::function<void()>> m_syncs;
};

} // namespace murmela
