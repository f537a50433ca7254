/*
 * Turns one audio level into the drawn meter of the chosen look. barSpecs lays out the bars,
 * barHeight derives their heights from level, phase and time, and paint draws them with the peak
 * caps on top; the line and dot looks skip the bars and size a single shape from the level.
 * Nothing is kept here between calls: the caller owns the Peaks, passes them to refreshPeaks with
 * specs and heights of the same mode, then hands them to paint.
 */
#include "dictation/hud/ui/EqualizerCanvas.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace murmela {

namespace {

using Phase = RecordingHUDModel::Phase;

// Bar heights in points at a factor of 0 and of 1. The maximum is no cap, because barHeight's
// factor can pass 1.
struct HeightRange
{
    double minimum;
    double maximum;
};

HeightRange heightRange(HudEqualizerMode mode)
{
    switch (mode) {
    case HudEqualizerMode::Whisper:
        return {3, 12};
    case HudEqualizerMode::Line:
        return {4, 3};
    case HudEqualizerMode::Dot:
        return {4, 8};
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
        return {4, 17};
    case HudEqualizerMode::Grid:
        return {2, 10};
    }
    return {4, 17};
}

// Points covered by a peak of 0...1 above a base of 2. paint turns a peak back into a height with
// the same 10 and 17, so the numbers must change together.
double peakScale(HudEqualizerMode mode)
{
    return mode == HudEqualizerMode::Grid ? 10 : 17;
}

// Not a number counts as full, then 0...1.
double clampedLevel(double level)
{
    // Tested first because comparisons with NaN are false: std::min and std::max would hand it
    // straight through.
    if (std::isnan(level))
        return 1;
    return std::max(std::min(level, 1.0), 0.0);
}

void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

std::vector<EqualizerBarSpec> EqualizerCanvas::barSpecs(HudEqualizerMode mode)
{
    switch (mode) {
    case HudEqualizerMode::Whisper:
        return {{0, 1.0, 0, 0}, {1, 0.0, 1, 0}, {2, 1.0, 2, 0}};
    case HudEqualizerMode::Line:
    case HudEqualizerMode::Dot:
        return {{0, 0.0, 0, 0}};
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio: {
        static constexpr double dists[] = {1, 2.0 / 3, 1.0 / 3, 0, 1.0 / 3, 2.0 / 3, 1};
        std::vector<EqualizerBarSpec> specs;
        for (int i = 0; i < 7; ++i)
            specs.push_back({i, dists[i], i, 0});
        return specs;
    }
    case HudEqualizerMode::Grid: {
        // Distance grows towards the outer columns and by 0.08 a row, so it reaches 1.0 + 0.32 =
        // 1.32 in the bottom corners. The indexes 6 * r + c run from 0 to 29, which fills the 30
        // entries of Peaks.
        static constexpr double base[] = {1.0, 0.6, 0.2, 0.2, 0.6, 1.0};
        std::vector<EqualizerBarSpec> specs;
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 6; ++c)
                specs.push_back({6 * r + c, base[c] + 0.08 * r, c, r});
        }
        return specs;
    }
    }
    return {};
}

double EqualizerCanvas::barHeight(int index, double dist, int /*barCount*/) const
{
    const double i = index;
    const double d = dist;
    const double t = time;
    // Lifts quiet input and saturates early: a level of 0.25 gives about 0.5, and from about 0.66
    // upwards the result stays 1.
    const double s = std::min(1.35 * std::pow(clampedLevel(level), 0.72), 1.0);
    double f = 0;
    switch (phase) {
    case Phase::Listening: {
        const double s1 = std::sin(0.85 * i + 3.4 * t);
        const double s2 = std::sin(5.2 * t - 0.55 * i);
        const double s3 = std::sin(1.25 * i + 2.1 * t);
        // The three sines sum to at most 2.05 either way, so adding 2.25 and dividing by 4.3 keeps
        // w between about 0.05 and 1.
        const double w = (s1 + 0.65 * s2 + 0.4 * s3 + 2.25) / 4.3;
        const double floor = 0.26 * w + 0.42;
        // While active, the louder of voice and breathing floor wins, so silence still moves. At s
        // = 1, d = 0 and w = 1 the factor is 1.1 * 1.3 = 1.43.
        if (isActive) {
            const double active = (0.82 + 0.28 * (1 - d)) * s * (0.58 * w + 0.72);
            f = floor <= active ? active : floor;
        } else {
            f = 0.88 * floor;
        }
        break;
    }
    // Without the wave the bars stand still here and in the preview, following the level alone:
    // 0.28 to 0.40 here, 0.28 to 0.86 there.
    case Phase::Transcribing:
        f = 0.12 * s + 0.28;
        break;
    case Phase::Preview:
        f = 0.58 * s + 0.28;
        break;
    }
    const HeightRange range = heightRange(mode);
    return range.minimum + (range.maximum - range.minimum) * (1 - 0.12 * d) * f;
}

std::vector<double> EqualizerCanvas::heights(const std::vector<EqualizerBarSpec> &specs) const
{
    std::vector<double> result;
    result.reserve(specs.size());
    for (const EqualizerBarSpec &spec : specs)
        result.push_back(barHeight(spec.index, spec.dist, int(specs.size())));
    return result;
}

void EqualizerCanvas::refreshPeaks(
    Peaks &peaks, const std::vector<EqualizerBarSpec> &specs, const std::vector<double> &heights, double now) const
{
    const double scale = peakScale(mode);
    for (size_t i = 0; i < specs.size() && i < heights.size(); ++i) {
        const auto k = size_t(specs[i].index);
        if (k >= peaks.levels.size() || k >= peaks.decayTimestamps.size())
            continue;
        // Inverse of the cap height in paint: a Studio bar of 10.5 points gives 8.5 / 17 = 0.5,
        // and the cap returns to 17 * 0.5 + 2 = 10.5.
        double target = (heights[i] - 2) / scale;
        if (std::isnan(target) || target < 0)
            target = 0;
        target = std::min(target, 1.0);
        if (peaks.levels[k] < target) {
            peaks.levels[k] = target;
            peaks.decayTimestamps[k] = now;
        } else if (now - peaks.decayTimestamps[k] > 1.5) {
            // The timestamp is left alone, so once the hold is over every call takes off another
            // 0.015. The speed of the fall thus depends on how often this is called: a full peak
            // needs 67 calls.
            peaks.levels[k] = std::max(peaks.levels[k] - 0.015, 0.0);
        }
    }
}

void EqualizerCanvas::paint(QPainter &painter, QSizeF size, const Peaks &peaks) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double fillOpacity = isActive ? 1.0 : 0.72;
    if (mode == HudEqualizerMode::Line) {
        drawLineLevel(painter, size, fillOpacity);
        painter.restore();
        return;
    }
    if (mode == HudEqualizerMode::Dot) {
        drawDotLevel(painter, size, fillOpacity);
        painter.restore();
        return;
    }
    if (mode == HudEqualizerMode::Studio)
        drawStudioGrid(painter, size);

    const std::vector<EqualizerBarSpec> specs = barSpecs(mode);
    const std::vector<double> barHeights = heights(specs);
    const double W = size.width();
    const double H = size.height();
    const auto n = double(specs.size());
    const bool whisper = mode == HudEqualizerMode::Whisper;
    const bool grid = mode == HudEqualizerMode::Grid;
    const QColor barColor = withOpacity(palette.bar, whisper ? (isActive ? 0.55 : 0.4) : (isActive ? 1.0 : 0.72));
    const QColor capColor = withOpacity(palette.bar, 0.82);
    const double radius = grid ? 0.8 : 1.1;
    // Six cells with five gaps of 1.2 fill the width, and five rows with four gaps of 1 fill the
    // height. A width of 66 gives cells of 10.
    const double cell = (W - 6) / 6;
    const double rowHeight = (H - 4) / 5;
    for (size_t i = 0; i < specs.size(); ++i) {
        const EqualizerBarSpec &spec = specs[i];
        const double h = barHeights[i];
        double x = 0;
        double y = 0;
        double width = 0;
        if (whisper) {
            // Equal slots with gaps of 3 between them, the bar centred in its slot: a width of 30
            // gives slots of 8 and bars at 3, 14 and 25.
            const double slot = (W - 3 * (n - 1)) / n;
            width = 2;
            x = (slot - 2) / 2 + (slot + 3) * spec.column;
            y = (H - h) / 2;
        } else if (grid) {
            width = std::max(0.72 * cell, 1.5);
            x = (cell - width) / 2 + (cell + 1.2) * spec.column;
            y = (rowHeight + 1) * spec.row + (rowHeight - h) / 2;
        } else {
            const double slot = (W - 2.5 * (n - 1)) / n;
            width = 3.2 - 0.25 * spec.dist;
            x = (slot + 2.5) * spec.column + (slot - width) / 2;
            y = (H - h) / 2;
        }
        fillRounded(painter, QRectF(x, y, width, h), radius, barColor);
        if (whisper)
            continue;
        const double peak = size_t(spec.index) < peaks.levels.size() ? peaks.levels[size_t(spec.index)] : 0;
        if (peak <= 0.02)
            continue;
        // Top edge of a centred bar as high as the peak, so a cap whose peak equals the current
        // target lies on its bar's upper edge.
        const double capY
            = grid ? (rowHeight + 1) * spec.row + (rowHeight - (10 * peak + 2)) / 2 : (H - (17 * peak + 2)) / 2;
        fillRounded(painter, QRectF(x, capY, width, 1.5), 0.5, capColor);
    }
    painter.restore();
}

void EqualizerCanvas::drawStudioGrid(QPainter &painter, QSizeF size) const
{
    painter.setPen(QPen(withOpacity(palette.barMuted, 0.35), 0.5));
    for (const double at : {0.75, 0.5, 0.25})
        painter.drawLine(QPointF(0, size.height() * at), QPointF(size.width(), size.height() * at));
}

void EqualizerCanvas::drawLineLevel(QPainter &painter, QSizeF size, double fillOpacity) const
{
    const double s = std::min(1.2 * std::pow(clampedLevel(level), 0.75), 1.0);
    // Silence leaves a dash of 4 points instead of nothing; the line grows from the centre to both
    // sides.
    const double w = std::max((size.width() - 4) * s, 4.0);
    fillRounded(painter, QRectF((size.width() - w) / 2, size.height() / 2 - 1, w, 2), 1,
        withOpacity(palette.barMuted, 0.55 * fillOpacity));
}

void EqualizerCanvas::drawDotLevel(QPainter &painter, QSizeF size, double fillOpacity) const
{
    // The dot measures 4 points in silence and 8 from a level of about 0.73 upwards.
    const double diameter = 4 * std::min(1.25 * std::pow(clampedLevel(level), 0.7), 1.0) + 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(palette.bar, 0.5 * fillOpacity));
    painter.drawEllipse(QRectF(size.width() / 2 - diameter / 2, size.height() / 2 - diameter / 2, diameter, diameter));
}

} // namespace murmela
