/*
 * Paints a picture of the HUD from a HudConfig and a preview state, reusing HudMicAnchorView for
 * the idle and transcribing looks and drawing the listening pill itself. A single value,
 * m_pulseLevel, drives both the pill's bars and the level meter. animateLevelIfNeeded() owns that
 * value: it runs the looping pulse while listening and otherwise parks it at a fixed level. The
 * setters store their input, and painting reads the stored state afresh.
 */
#include "dictation/hud/ui/HudPreview.h"

#include <QPainter>
#include <QPainterPath>

#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/HudChromePalette.h"
#include "dictation/hud/ui/HudMicAnchorView.h"

namespace murmela {

namespace {

QColor accentOf(const HudConfig &config)
{
    const HudAccentColor &accent = config.accentColor;
    return accent.useSystemAccent ? DesignTokens::recordingActive()
                                  : QColor::fromRgbF(float(accent.red), float(accent.green), float(accent.blue), 1.0f);
}

// The level meter of the listening preview: `count` rounded bars, bar i lit from a level of
// (i + 1) / count x 0.85, lit bars taller from left to right.
void paintLevelMeter(QPainter &painter, QPointF centre, double level, int count)
{
    constexpr double kWidth = 5, kSpacing = 3, kTrack = 28, kMinimum = 6;
    // Twelve bars take 12 x 5 + 11 x 3 = 93 points, with no gap after the last.
    const double total = count * kWidth + (count - 1) * kSpacing;
    for (int i = 0; i < count; ++i) {
        // With twelve bars, the first lights from about 0.07 and the last from 0.85. A level of
        // 0.55 lights seven.
        const bool lit = level >= (i + 1.0) / count * 0.85;
        // The last of twelve lit bars reaches 6 + 2 x 11 = 28, exactly the track's height, so
        // another count would no longer fill the track or would outgrow it.
        const double height = lit ? kMinimum + 2 * i : kMinimum;
        QColor colour = DesignTokens::meterInactive();
        // Of twelve bars, 0 to 5 take the recording colour, 6 to 8 the warm one and 9 to 11 the
        // hot one.
        if (lit)
            colour = i >= count - 3 ? DesignTokens::meterHot()
                : i < count - 6     ? DesignTokens::recordingActive()
                                    : DesignTokens::meterWarm();
        // All bars stand on one baseline, half the track below the centre, and grow upwards.
        const QRectF bar(
            centre.x() - total / 2 + i * (kWidth + kSpacing), centre.y() + kTrack / 2 - height, kWidth, height);
        QPainterPath path;
        path.addRoundedRect(bar, kWidth / 2, kWidth / 2);
        painter.fillPath(path, colour);
    }
}

} // namespace

HudPreview::HudPreview(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pulse.setDuration(1400);
    // A loop count of -1 repeats until stop() is called.
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pulseLevel = value.toDouble();
        update();
    });
}

void HudPreview::setState(HudPreviewState state)
{
    // Choosing the same state again must not restart a running pulse.
    if (state == m_state)
        return;
    m_state = state;
    animateLevelIfNeeded();
    update();
}

void HudPreview::setConfig(const HudConfig &config)
{
    // A new record only redraws with the pulse as it is.
    m_config = config;
    update();
}

void HudPreview::setReduceMotion(bool reduceMotion)
{
    m_reduceMotion = reduceMotion;
    animateLevelIfNeeded();
}

void HudPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    animateLevelIfNeeded();
}

void HudPreview::animateLevelIfNeeded()
{
    // Stopped first, since start() has no effect on a running animation and the key values are
    // about to change.
    m_pulse.stop();
    if (m_state == HudPreviewState::Listening && !m_reduceMotion) {
        // There and back with an ease-in-out each way, for ever.
        const double from = m_pulseLevel;
        // The same value at both ends makes the loop join without a jump, and beginning at the
        // current level avoids one at the start.
        m_pulse.setStartValue(from);
        m_pulse.setKeyValueAt(0.5, 0.95);
        m_pulse.setEndValue(from);
        // The curve shapes the progress of the whole 1400 ms loop. Its midpoint maps to 0.5, where
        // the 0.95 key sits, so the peak comes after 700 ms.
        m_pulse.setEasingCurve(QEasingCurve::InOutSine);
        m_pulse.start();
        return;
    }
    // The resting level, which a listening preview under reduced motion also shows.
    m_pulseLevel = 0.55;
    update();
}

bool HudPreview::isCompact(HudEqualizerMode mode)
{
    return mode == HudEqualizerMode::Whisper || mode == HudEqualizerMode::Line || mode == HudEqualizerMode::Dot;
}

QSizeF HudPreview::panelSize(HudEqualizerMode mode, double micScale)
{
    QSizeF size;
    switch (mode) {
    case HudEqualizerMode::Whisper:
        size = {40, 18};
        break;
    case HudEqualizerMode::Line:
        size = {52, 14};
        break;
    case HudEqualizerMode::Dot:
        size = {32, 14};
        break;
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
        size = {92, 20};
        break;
    case HudEqualizerMode::Grid:
        size = {92, 22};
        break;
    }
    // The table holds sizes at scale 1; a scale of 1.5 turns 92 x 20 into 138 x 30.
    return size * micScale;
}

// Rectangles are laid out around (0, 0) and do not depend on the microphone scale;
// paintListening() moves them into the panel.
QList<HudPreview::Bar> HudPreview::bars(HudEqualizerMode mode, double p)
{
    QList<Bar> drawn;
    auto row = [&drawn](const QList<QSizeF> &sizes, double spacing, double radius, auto colourOf) {
        // Starting at minus one gap cancels the gap added after the last bar: three bars of 2 with
        // gaps of 3 give -3 + 15 = 12.
        double total = -spacing;
        for (const QSizeF &size : sizes)
            total += size.width() + spacing;
        double x = -total / 2;
        for (int i = 0; i < sizes.size(); ++i) {
            const QSizeF size = sizes.at(i);
            drawn.append({QRectF(x, -size.height() / 2, size.width(), size.height()), radius, false, colourOf(i)});
            x += size.width() + spacing;
        }
    };
    switch (mode) {
    case HudEqualizerMode::Whisper:
        // At a pulse of 0.5 the heights are 5.1, 6.2 and 7.3.
        row({QSizeF(2, 1 * 2.2 * p + 4), QSizeF(2, 2 * 2.2 * p + 4), QSizeF(2, 3 * 2.2 * p + 4)}, 3, 1,
            [](int) { return 0; });
        break;
    case HudEqualizerMode::Line: {
        // Grows from 28 to 46 points for a pulse from 0 to 1.
        const double width = 28 + 18 * p;
        drawn.append({QRectF(-width / 2, -1, width, 2), 1, false, 0});
        break;
    }
    case HudEqualizerMode::Dot: {
        const double diameter = 4 + 4 * p;
        drawn.append({QRectF(-diameter / 2, -diameter / 2, diameter, diameter), diameter / 2, true, 0});
        break;
    }
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio: {
        QList<QSizeF> sizes;
        // The first bar stays at 4 while the last reaches 12.4 at a full pulse, so the row rises
        // to the right.
        for (int i = 0; i < 7; ++i)
            sizes.append(QSizeF(3.5, 4 + 1.4 * i * p));
        row(sizes, 2, 1.1, [](int i) { return i >= 6 ? 3 : i >= 4 ? 2 : 1; });
        break;
    }
    case HudEqualizerMode::Grid:
        // 3 rows of 6 cells in a 28 x 12 frame, each cell centred in its slot.
        for (int i = 0; i < 18; ++i) {
            const int column = i % 6, line = i / 6;
            const double height = 2 + 0.8 * column * p;
            // The three slots are 8 / 3 high with gaps of 2 and start at -6, -1.33 and 3.33. A
            // cell taller than its slot still grows evenly up and down from the slot's middle.
            const double slotTop = -6 + line * (12 - 2 * 2) / 3.0 + line * 2;
            drawn.append({QRectF(-14 + 0.5 + column * 5, slotTop + (8 / 3.0 - height) / 2, 3, height), 0.5, false, 0});
        }
        break;
    }
    return drawn;
}

void HudPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HudChromePalette palette = HudChromePalette::resolve(m_config.surfaceTheme, currentHudColorScheme());
    const QPointF centre = QRectF(rect()).center();
    if (m_state == HudPreviewState::Listening) {
        painter.setOpacity(m_config.opacity);
        const QSizeF panel = panelSize(m_config.equalizerMode, m_config.micScale);
        // paintListening() takes the bottom edge, so half the height is added to centre the pill.
        paintListening(painter, QPointF(centre.x(), centre.y() + panel.height() / 2));
        return;
    }
    HudAnchorInputs inputs;
    // Idle uses the Listening phase with isRecording false, which makes the anchor fall through to
    // its resting look.
    inputs.phase = m_state == HudPreviewState::Idle ? RecordingHUDModel::Phase::Listening
                                                    : RecordingHUDModel::Phase::Transcribing;
    // With the hover menu enabled, idle is drawn in the stronger open-menu look.
    inputs.menuExpanded = m_state == HudPreviewState::Idle && m_config.showMenuOnHover;
    inputs.isRecording = false;
    inputs.scale = m_config.micScale;
    inputs.opacity = m_config.opacity;
    inputs.accentColor = accentOf(m_config);
    inputs.palette = palette;
    HudMicAnchorView::paint(painter, centre, m_config.micStyle, inputs, 0);
}

void HudPreview::paintListening(QPainter &painter, QPointF bottomCentre)
{
    const HudEqualizerMode mode = m_config.equalizerMode;
    const HudChromePalette palette = HudChromePalette::resolve(m_config.surfaceTheme, currentHudColorScheme());
    const bool compact = isCompact(mode);
    const QSizeF size = panelSize(mode, m_config.micScale);
    const QRectF panel(
        bottomCentre.x() - size.width() / 2, bottomCentre.y() - size.height(), size.width(), size.height());
    if (mode != HudEqualizerMode::Dot) {
        QPainterPath capsule;
        capsule.addRoundedRect(panel, panel.height() / 2, panel.height() / 2);
        hudShadow(painter, capsule, palette.shadow);
        painter.fillPath(capsule, withOpacity(palette.surface, compact ? 0.88 : 1.0));
        painter.setPen(QPen(withOpacity(palette.stroke, compact ? 0.22 : 0.38), 0.75));
        painter.drawPath(capsule);
    }
    const QColor base = withOpacity(palette.bar, compact ? 0.55 : 1.0);
    // Indexed by Bar::colour, so the order must match the values that bars() assigns.
    const QColor colours[] = {base, accentOf(m_config), DesignTokens::meterWarm(), DesignTokens::meterHot()};
    // The bars sit in the panel's middle, raised 6 points from its bottom edge (none for the dot).
    const double raise = mode == HudEqualizerMode::Dot ? 0 : 6;
    // At scale 1 the middle wins. A line pill at scale 0.8 is 11.2 high with its middle 5.6 above
    // the bottom, so there the 6 points win.
    const QPointF barsCentre(panel.center().x(), std::min(panel.center().y(), panel.bottom() - raise));
    painter.save();
    painter.setOpacity(painter.opacity() * (compact ? 0.85 : 1.0) * m_config.opacity);
    for (const Bar &bar : bars(mode, m_pulseLevel)) {
        QPainterPath path;
        const QRectF placed = bar.rect.translated(barsCentre);
        if (bar.circle)
            path.addEllipse(placed);
        else
            path.addRoundedRect(placed, bar.radius, bar.radius);
        painter.fillPath(path, colours[bar.colour]);
    }
    painter.restore();
    if (m_config.showLevelMeter && !compact) {
        painter.save();
        painter.setOpacity(painter.opacity() * m_config.opacity);
        const QPointF meterCentre(panel.center().x(), panel.center().y() - 52);
        // Translated before scaling, so the 52 points above the panel stay full size while the
        // meter shrinks to about 51 points wide.
        painter.translate(meterCentre);
        painter.scale(0.55, 0.55);
        paintLevelMeter(painter, QPointF(0, 0), m_pulseLevel, 12);
        painter.restore();
    }
}

} // namespace murmela

#include "moc_HudPreview.cpp"
