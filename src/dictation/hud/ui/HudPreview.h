#pragma once

#include <QList>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include "base/RawValues.h"
#include "foundation/config/HudConfig.h"

namespace murmela {

// Which HUD state the settings preview shows.
enum class HudPreviewState { Idle, Listening, Transcribing };
MURMELA_RAW_VALUES(HudPreviewState, {HudPreviewState::Idle, "idle"}, {HudPreviewState::Listening, "listening"},
    {HudPreviewState::Transcribing, "transcribing"})

// A live picture of the HUD drawn from the configuration being edited: the microphone anchor
// idle or transcribing, or the listening pill whose bars and level meter follow one pulsing
// value. Takes no input and no microphone. Main thread.
class HudPreview final : public QWidget
{
    Q_OBJECT

public:
    // One drawn bar of the listening pill, in points relative to the bars' centre.
    struct Bar
    {
        QRectF rect;
        double radius = 0;
        bool circle = false;
        // 0 to 3: base, accent, warm, hot.
        int colour = 0;
    };

    explicit HudPreview(QWidget *parent = nullptr);

    HudPreviewState state() const { return m_state; }
    void setState(HudPreviewState state);
    const HudConfig &config() const { return m_config; }
    void setConfig(const HudConfig &config);
    double pulseLevel() const { return m_pulseLevel; }
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }
    /// Honoured like the desktop's reduce-motion setting: the pulse stands still.
    void setReduceMotion(bool reduceMotion);

    /// The listening panel's size for the mode and scale.
    static QSizeF panelSize(HudEqualizerMode mode, double micScale);
    /// Whether the mode draws the small, translucent pill.
    static bool isCompact(HudEqualizerMode mode);
    /// The bars of `mode` at pulse `pulse`, in fixed points.
    static QList<Bar> bars(HudEqualizerMode mode, double pulse);

    QSize sizeHint() const override { return {400, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void animateLevelIfNeeded();
    void paintListening(QPainter &painter, QPointF bottomCentre);

    HudPreviewState m_state = HudPreviewState::Idle;
    HudConfig m_config;
    double m_pulseLevel = 0.35;
    bool m_reduceMotion = false;
    QVariantAnimation m_pulse;
};

} // namespace murmela
