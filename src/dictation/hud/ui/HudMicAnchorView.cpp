/*
 * Draws the microphone anchor in two steps: look() turns style and state into a plain
 * HudAnchorLook, and paint() renders that record without deciding on colours or sizes itself. The
 * close-pulse ring is a separate layer whose strength the caller passes in. HudClosePulse produces
 * such a value: follow() fires on a counter change, and the animation then lowers the opacity and
 * signals each step. A host is expected to pass the look's pulsePeak as the peak.
 */
#include "dictation/hud/ui/HudMicAnchorView.h"

#include <QPainter>
#include <QPainterPath>

#include "dictation/hud/ui/HudGlyphs.h"

namespace murmela {

namespace {

using Phase = RecordingHUDModel::Phase;

// HudAnchorShape::None yields an empty path. A capsule's corner radius is half its height, so its
// ends are half circles.
QPainterPath shapePath(HudAnchorShape shape, const QRectF &rect)
{
    QPainterPath path;
    if (shape == HudAnchorShape::Circle)
        path.addEllipse(rect);
    else if (shape == HudAnchorShape::Capsule)
        path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

// A border drawn inside the shape's edge.
void strokeInside(QPainter &painter, HudAnchorShape shape, const QRectF &rect, const QColor &color, double width)
{
    // A look that sets no border keeps width 0 and an invalid colour, as the ghost style does, and
    // ends here.
    if (width <= 0 || !color.isValid())
        return;
    // A pen is centred on its path. Moving the path in by half the width, 0.8 for a border of 1.6,
    // puts the stroke's outer edge on the rectangle.
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shapePath(shape, rect.adjusted(inset, inset, -inset, -inset)));
}

} // namespace

HudAnchorLook HudAnchorCapsule::look(const HudAnchorInputs &in)
{
    HudAnchorLook look;
    look.frame = {52, 24};
    look.body = HudAnchorShape::Capsule;
    look.fill = in.palette.surface;
    look.shadow = in.palette.shadow;
    look.glyphSize = 11;
    // Recording is tested first and so wins over the transcribing phase; an expanded menu matters
    // only when neither applies.
    if (in.isRecording) {
        look.border = withOpacity(in.accentColor, 0.95);
        look.borderWidth = 1.6;
        look.glyph = withOpacity(in.accentColor, 0.95);
    } else if (in.phase == Phase::Transcribing) {
        look.border = withOpacity(in.palette.stroke, 0.55);
        look.borderWidth = 1.15;
        look.glyph = withOpacity(in.palette.content, 0.7);
    } else {
        look.border = withOpacity(in.palette.stroke, in.menuExpanded ? 0.85 : 0.7);
        look.borderWidth = 1.15;
        look.glyph = withOpacity(in.palette.content, 0.92);
    }
    // Set after the branches so that it replaces whichever width they chose, 1.6 or 1.15.
    if (in.increasedContrast)
        look.borderWidth = 1.8;
    look.ring = HudAnchorShape::Capsule;
    look.ringWidth = 2;
    look.ringShadowFactor = 0.5;
    look.ringShadowRadius = 6;
    look.pulsePeak = 0.95;
    return look;
}

HudAnchorLook HudMicAnchorView::look(HudMicStyle style, const HudAnchorInputs &in)
{
    if (style == HudMicStyle::Capsule)
        return HudAnchorCapsule::look(in);
    struct Glyph
    {
        double size, recording, transcribing, menu, rest;
    };
    // After the glyph size come opacities for recording, transcribing, open menu and rest. The
    // last row serves the hairline, since the capsule has already returned.
    const Glyph glyph = style == HudMicStyle::Ghost ? Glyph {11, 0.92, 0.42, 0.62, 0.48}
        : style == HudMicStyle::Dot                 ? Glyph {8, 0.90, 0.55, 0.72, 0.72}
                                                    : Glyph {9, 0.88, 0.50, 0.68, 0.68};
    HudAnchorLook look;
    look.glyphSize = glyph.size * in.scale;
    if (in.isRecording)
        look.glyph = withOpacity(in.accentColor, glyph.recording);
    else if (in.phase == Phase::Transcribing)
        look.glyph = withOpacity(in.palette.content, glyph.transcribing);
    else
        look.glyph = withOpacity(in.palette.content, in.menuExpanded ? glyph.menu : glyph.rest);
    switch (style) {
    case HudMicStyle::Ghost:
        look.frame = QSizeF(14, 14) * in.scale;
        look.ring = HudAnchorShape::Circle;
        look.ringOpacityFactor = 0.7;
        look.ringWidth = 1.0;
        look.ringScale = 1.35;
        look.pulsePeak = 0.65;
        break;
    case HudMicStyle::Dot:
        look.frame = QSizeF(16, 16) * in.scale;
        look.body = HudAnchorShape::Circle;
        look.fill = withOpacity(in.palette.surface, 0.92);
        look.border = in.isRecording ? withOpacity(in.accentColor, 0.85)
                                     : withOpacity(in.palette.stroke, in.menuExpanded ? 0.45 : 0.28);
        look.borderWidth = in.isRecording ? 1.2 : 0.75;
        look.shadow = ShadowStyle {withOpacity(in.palette.shadow.color, 0.35), 3, 1};
        look.ring = HudAnchorShape::Circle;
        look.ringWidth = 1.5;
        look.pulsePeak = 0.80;
        break;
    case HudMicStyle::Hairline:
    // The capsule label is not reached from here, because that style returned at the top; the
    // values below are the hairline's.
    case HudMicStyle::Capsule:
        look.frame = QSizeF(38 * in.scale, 12 * in.scale);
        look.body = HudAnchorShape::Capsule;
        look.fill = withOpacity(in.palette.surface, 0.88);
        look.border = in.isRecording ? withOpacity(in.accentColor, 0.75)
                                     : withOpacity(in.palette.stroke, in.menuExpanded ? 0.38 : 0.22);
        look.borderWidth = in.isRecording ? 1.0 : 0.65;
        look.ring = HudAnchorShape::Capsule;
        look.ringWidth = 1.2;
        look.pulsePeak = 0.75;
        break;
    }
    return look;
}

void HudMicAnchorView::paint(
    QPainter &painter, QPointF centre, HudMicStyle style, const HudAnchorInputs &in, double closePulseOpacity)
{
    // The qualified name is needed: inside its own initializer, a bare look would mean the
    // variable being declared.
    const HudAnchorLook look = HudMicAnchorView::look(style, in);
    const QRectF frame(centre.x() - look.frame.width() / 2, centre.y() - look.frame.height() / 2, look.frame.width(),
        look.frame.height());
    painter.save();
    // Multiplying keeps an opacity that the caller has already set on the painter.
    painter.setRenderHint(QPainter::Antialiasing);
    // The body at the anchor's opacity (its shadow too); the ring after, at full strength.
    painter.setOpacity(painter.opacity() * in.opacity);
    if (look.body != HudAnchorShape::None) {
        const QPainterPath body = shapePath(look.body, frame);
        if (look.shadow)
            hudShadow(painter, body, *look.shadow);
        painter.fillPath(body, look.fill);
        strokeInside(painter, look.body, frame, look.border, look.borderWidth);
    }
    drawHudGlyph(painter, HudGlyph::Mic, frame.center(), look.glyphSize, look.glyph);
    painter.restore();

    // The tail of the fade is too faint to see, so neither the ring nor its shadow is drawn for
    // it.
    if (closePulseOpacity <= 0.01)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = frame.center();
    // The ghost's 14 x 14 frame grows to 18.9 x 18.9 here, which places its ring outside the
    // glyph; the other styles keep a factor of 1 and ring the frame itself.
    const QSizeF ringSize = frame.size() * look.ringScale;
    const QRectF ringRect(
        c.x() - ringSize.width() / 2, c.y() - ringSize.height() / 2, ringSize.width(), ringSize.height());
    // Right after a pulse fires at the ghost's peak, this gives 0.65 x 0.7 = 0.455.
    const QColor ring = withOpacity(in.accentColor, closePulseOpacity * look.ringOpacityFactor);
    if (look.ringShadowFactor > 0) {
        // The shadow is cast from the stroked outline, not from the filled shape, so the glow
        // follows the ring's band. The inset matches the one strokeInside() uses, which lays both
        // on the same line.
        const double inset = look.ringWidth / 2;
        QPainterPathStroker stroker;
        stroker.setWidth(look.ringWidth);
        const QPainterPath outline
            = stroker.createStroke(shapePath(look.ring, ringRect.adjusted(inset, inset, -inset, -inset)));
        hudShadow(painter, outline,
            ShadowStyle {
                withOpacity(in.accentColor, closePulseOpacity * look.ringShadowFactor), look.ringShadowRadius, 0});
    }
    strokeInside(painter, look.ring, ringRect, ring, look.ringWidth);
    painter.restore();
}

void handsFreeGlow(QPainter &painter, const QPainterPath &shape, bool isActive, const QColor &accent)
{
    if (!isActive)
        return;
    hudShadow(painter, shape, ShadowStyle {withOpacity(accent, 0.5), 12, 0});
}

HudClosePulse::HudClosePulse(QObject *parent)
    : QObject(parent)
{
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    m_fade.setDuration(350);
    // The end is fixed at 0, while follow() sets the start for each firing because the peak
    // depends on the style.
    m_fade.setEndValue(0.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        Q_EMIT opacityChanged();
    });
}

// Reports of 3, 3 and 4 fire once, at the 4: the first only sets the reference and the second
// changes nothing.
void HudClosePulse::follow(quint64 generation, double peak, bool reduceMotion, bool firesOnZero)
{
    const bool first = !m_generation.has_value();
    const bool changed = !first && *m_generation != generation;
    // Stored before the early return, so a change that arrives under reduced motion is used up and
    // does not fire later.
    m_generation = generation;
    if (!changed || reduceMotion || (!firesOnZero && generation == 0))
        return;
    // start() does nothing on a running animation. Stopping first lets a second close restart the
    // fade from the peak.
    m_fade.stop();
    m_opacity = peak;
    m_fade.setStartValue(peak);
    Q_EMIT opacityChanged();
    m_fade.start();
}

// Signals even when the opacity was already 0. With the counter forgotten, the next follow() just
// records its value, whatever it is.
void HudClosePulse::reset()
{
    m_fade.stop();
    m_generation.reset();
    m_opacity = 0;
    Q_EMIT opacityChanged();
}

} // namespace murmela

#include "moc_HudMicAnchorView.cpp"
