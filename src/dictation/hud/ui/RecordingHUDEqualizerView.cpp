/*
 * Draws a small animated level meter whose shape depends on the display mode. A timer advances an
 * animation clock and requests repaints, while the setters store the level and mode for the next
 * paint. paintEvent passes all of this to paintPill, which reads no members and so draws the same
 * picture for the same arguments. The widget is visible only between startAnimating and
 * stopAnimating, as long as its parents are shown.
 */
#include "dictation/hud/ui/RecordingHUDEqualizerView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace murmela {

namespace {

constexpr double kFrameSeconds = 1.0 / 45;

struct Bar
{
    double k1, k2, k3;
};

// Three sines of different speeds, shifted and scaled to stay positive: their sum lies within
// ±2.05, so the result runs from 0.2 / 4.3, about 0.05, up to 1.
double wave(double t, Bar offsets)
{
    const double p1 = 3.4 * t;
    const double p2 = 5.2 * t;
    const double p3 = 2.1 * t;
    return (std::sin(p1 + offsets.k1) + 0.65 * std::sin(p2 + offsets.k2) + 0.4 * std::sin(p3 + offsets.k3) + 2.25)
        / 4.3;
}

void fillBar(QPainter &painter, double x, double width, double height, const QRectF &content, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, content.center().y() - height / 2, width, height), radius, radius);
    painter.fillPath(path, painter.brush());
}

} // namespace

RecordingHUDEqualizerView::RecordingHUDEqualizerView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_timer.setTimerType(Qt::PreciseTimer);
    // Rounds to 22 ms, while the clock advances by a fixed 1/45 s per tick, so late ticks slow the
    // motion instead of making it jump.
    m_timer.setInterval(int(std::lround(kFrameSeconds * 1000)));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_animTime += kFrameSeconds;
        update();
    });
    // An explicit hide keeps the widget hidden when its parent is shown, until startAnimating.
    hide();
}

void RecordingHUDEqualizerView::setAudioLevel(double level)
{
    m_audioLevel = level;
    update();
}

void RecordingHUDEqualizerView::setDisplayMode(HudEqualizerMode mode)
{
    m_displayMode = mode;
    update();
}

// Calling this while already running restarts the motion from time zero but keeps the current
// level.
void RecordingHUDEqualizerView::startAnimating()
{
    m_timer.stop();
    m_animTime = 0;
    m_timer.start();
    show();
    update();
}

void RecordingHUDEqualizerView::stopAnimating()
{
    m_timer.stop();
    // Cleared so that the next start doesn't open with the last level of this run.
    m_audioLevel = 0;
    update();
    hide();
}

void RecordingHUDEqualizerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPill(painter, QRectF(rect()), m_displayMode, m_audioLevel, m_animTime);
}

void RecordingHUDEqualizerView::paintPill(
    QPainter &painter, const QRectF &bounds, HudEqualizerMode mode, double level, double animTime)
{
    if (bounds.width() <= 8 || bounds.height() <= 8)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const bool light = mode == HudEqualizerMode::Whisper || mode == HudEqualizerMode::Line;
    const bool dot = mode == HudEqualizerMode::Dot;
    const double inset = (light || dot) ? 1 : 1.5;
    const QRectF outer = bounds.adjusted(inset, inset, -inset, -inset);
    if (!dot) {
        QPainterPath capsule;
        capsule.addRoundedRect(outer, outer.height() / 2, outer.height() / 2);
        painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, light ? 0.88f : 1.0f));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, light ? 0.14f : 0.22f), 0.75));
        painter.drawPath(capsule);
    }
    const double side = dot ? 2 : 8;
    const QRectF content = outer.adjusted(side, 3, -side, -3);
    // std::clamp would let NaN through, since its comparisons are all false, so NaN is turned into
    // silence first.
    const double clamped = std::isnan(level) ? 0 : std::clamp(level, 0.0, 1.0);
    // Lifts quiet input and saturates early: 0.1 gives about 0.29, 0.5 about 0.87, and everything
    // from about 0.61 upwards gives 1.
    const double L = std::min(1.4 * std::pow(clamped, 0.68), 1.0);
    const double t = animTime;
    // The larger of an idle height and a level-driven height wins, so bars keep moving in silence.
    // With level 0, w = 0.5, scale 1 and a content height of 20, the floor is 0.49 and the bar is
    // 0.49 * 17 + 3 = 11.33 high.
    auto barHeight = [&](Bar offsets, double gain, double scale) {
        const double w = wave(t, offsets);
        const double floor = 0.22 * w + 0.38;
        const double fa = L * (0.58 * w + 0.72) * gain;
        return std::max(scale * std::max(floor, fa) * (content.height() - 3) + 3, 3.0);
    };
    // Matters for the ellipse, which would otherwise get an outline; the bars are filled paths and
    // ignore the pen.
    painter.setPen(Qt::NoPen);
    switch (mode) {
    case HudEqualizerMode::Whisper: {
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.42f));
        // Three equal slots separated by two gaps of 3, with each bar 2 wide and centred in its
        // slot.
        const double slot = (content.width() - 6) / 3;
        const Bar bars[3] = {{0, 0, 0}, {0.85, -0.55, 1.25}, {1.7, -1.1, 2.5}};
        const double gains[3] = {0.82, 1.1, 0.82};
        const double scales[3] = {0.88, 1, 0.88};
        for (int i = 0; i < 3; ++i)
            fillBar(painter, content.left() + i * (slot + 3) + (slot - 2) / 2, 2,
                barHeight(bars[i], gains[i], scales[i]), content, 1.2);
        break;
    }
    case HudEqualizerMode::Line: {
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.42f));
        // Grows from the centre to both sides and keeps a width of 4 in silence.
        const double width = std::max(L * content.width(), 4.0);
        fillBar(painter, content.center().x() - width / 2, width, 2, content, 1);
        break;
    }
    case HudEqualizerMode::Dot: {
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.48f));
        const double diameter = 4 * L + 4;
        painter.drawEllipse(content.center(), diameter / 2, diameter / 2);
        break;
    }
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
    case HudEqualizerMode::Grid: {
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 1));
        // Seven slots with six gaps of 2 between them, hence the 12.
        const double slot = (content.width() - 12) / 7;
        const double pitch = slot + 2;
        for (int i = 0; i < 7; ++i) {
            // Distance from the middle bar, 0 at i = 3 and 1 at both ends; it makes the outer bars
            // narrower, less responsive (gain 0.82 against 1.1) and shorter (scale 0.88 against
            // 1).
            const double c = std::abs(i - 3) / 3.0;
            const double width = std::max(4.4 - 0.35 * c, 3.2);
            const Bar offsets {0.85 * i, -0.55 * i, 1.25 * i};
            const double w = wave(t, offsets);
            const double floor = 0.22 * w + 0.38;
            const double fa = (0.82 + 0.28 * (1 - c)) * L * (0.58 * w + 0.72);
            const double height = std::max((1 - 0.12 * c) * std::max(floor, fa) * (content.height() - 3) + 3, 3.0);
            fillBar(painter, content.left() + i * pitch + (slot - width) / 2, width, height, content, 1.2);
        }
        break;
    }
    }
}

} // namespace murmela

#include "moc_RecordingHUDEqualizerView.cpp"
