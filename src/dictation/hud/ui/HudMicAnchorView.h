#pragma once

#include <optional>

#include <QObject>
#include <QSizeF>
#include <QVariantAnimation>

#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/HudChromePalette.h"

class QPainter;

namespace murmela {

// What the host hands every microphone anchor style.
struct HudAnchorInputs
{
    RecordingHUDModel::Phase phase = RecordingHUDModel::Phase::Listening;
    bool menuExpanded = false;
    bool isRecording = false;
    double scale = 1.0; // the capsule ignores it
    double opacity = 1.0; // dims the body, never the close-pulse ring
    QColor accentColor;
    HudChromePalette palette;
    bool increasedContrast = false;
};

enum class HudAnchorShape { None, Circle, Capsule };

// Everything one anchor style draws for its inputs: body, border, glyph, shadow and the ring of
// the close pulse (whose colour is multiplied by the pulse's current opacity).
struct HudAnchorLook
{
    QSizeF frame;
    HudAnchorShape body = HudAnchorShape::None;
    QColor fill;
    QColor border;
    double borderWidth = 0;
    QColor glyph;
    double glyphSize = 0;
    std::optional<ShadowStyle> shadow;
    HudAnchorShape ring = HudAnchorShape::Circle;
    double ringOpacityFactor = 1.0;
    double ringWidth = 1.0;
    double ringScale = 1.0;
    /// The ring's shadow strength relative to its opacity; 0 for none.
    double ringShadowFactor = 0;
    double ringShadowRadius = 0;
    /// The close pulse's opacity right after it fires.
    double pulsePeak = 0;
};

// The capsule anchor: a pill with the microphone whose stroke follows recording, phase and menu.
namespace HudAnchorCapsule {
HudAnchorLook look(const HudAnchorInputs &inputs);
} // namespace HudAnchorCapsule

// The idle microphone anchor in the configured style (ghost, dot, hairline or capsule).
namespace HudMicAnchorView {
HudAnchorLook look(HudMicStyle style, const HudAnchorInputs &inputs);
/// Draws the anchor centred on `centre`; the ring shows while `closePulseOpacity` is above 0.01.
void paint(
    QPainter &painter, QPointF centre, HudMicStyle style, const HudAnchorInputs &inputs, double closePulseOpacity);
} // namespace HudMicAnchorView

/// A soft glow of `accent` around `shape` while the dictation runs hands-free; inactive draws nothing.
void handsFreeGlow(QPainter &painter, const class QPainterPath &shape, bool isActive, const QColor &accent);

// The close pulse of one anchor: jumps to the style's peak when the host's counter changes and
// fades to 0 with an ease-out over 0.35 s. The counter's first value fires nothing.
class HudClosePulse final : public QObject
{
    Q_OBJECT

public:
    explicit HudClosePulse(QObject *parent = nullptr);

    double opacity() const { return m_opacity; }
    /// Follows the counter; `firesOnZero` false ignores a change to 0 (the capsule's rule).
    void follow(quint64 generation, double peak, bool reduceMotion, bool firesOnZero);
    /// Back to rest, forgetting the counter (a new style view starts at 0).
    void reset();

Q_SIGNALS:
    void opacityChanged();

private:
    QVariantAnimation m_fade;
    std::optional<quint64> m_generation;
    double m_opacity = 0;
};

} // namespace murmela
