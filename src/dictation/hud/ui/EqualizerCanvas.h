#pragma once

#include <vector>

#include <QSizeF>

#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/HudChromePalette.h"

class QPainter;

namespace murmela {

// One bar or grid cell: its place in the peak arrays (and phase of the wave), its distance from
// the look's centre (shortens and narrows it) and its slot.
struct EqualizerBarSpec
{
    int index = 0;
    double dist = 0;
    int column = 0;
    int row = 0;
};

// The level meter of the HUD view's active capsule in one of the equalizer looks. A value: the
// view rebuilds it on every tick and keeps only the peak state between ticks.
struct EqualizerCanvas
{
    // The recent peak of each bar index and when it was last raised (seconds, like `tickDate`).
    struct Peaks
    {
        std::vector<double> levels = std::vector<double>(30, 0.0);
        std::vector<double> decayTimestamps;

        explicit Peaks(double created = 0)
            : decayTimestamps(30, created)
        {
        }
    };

    double level = 0;
    RecordingHUDModel::Phase phase = RecordingHUDModel::Phase::Listening;
    HudEqualizerMode mode = HudEqualizerMode::Minimal;
    double time = 0; // drives the wave
    double tickDate = 0; // drives the peak decay
    bool isActive = false;
    HudChromePalette palette;

    static std::vector<EqualizerBarSpec> barSpecs(HudEqualizerMode mode);
    /// The bar's height in points: the shaped level, the breathing wave and the phase.
    double barHeight(int index, double dist, int barCount) const;
    /// The heights of `specs` in order.
    std::vector<double> heights(const std::vector<EqualizerBarSpec> &specs) const;
    /// Raises each peak to its bar's target, or lets it fall once it has held for 1.5 s.
    void refreshPeaks(
        Peaks &peaks, const std::vector<EqualizerBarSpec> &specs, const std::vector<double> &heights, double now) const;
    /// Draws the look into (0, 0, size), with the caps of `peaks`.
    void paint(QPainter &painter, QSizeF size, const Peaks &peaks) const;

private:
    void drawStudioGrid(QPainter &painter, QSizeF size) const;
    void drawLineLevel(QPainter &painter, QSizeF size, double fillOpacity) const;
    void drawDotLevel(QPainter &painter, QSizeF size, double fillOpacity) const;
};

} // namespace murmela
