#pragma once

#include <optional>

namespace murmela {

// The live meter's arithmetic: the recorder's level smoothed (fast up, slow down) and handed on
// only when it moved enough to show, or while quiet input sits near zero.
struct HUDLevelMeter
{
    double smoothedLevel = 0;
    double lastPublishedLevel = 0;

    /// One tick with the recorder's `level`: the level to show, or none when nothing changes.
    std::optional<double> tick(double level);
};

} // namespace murmela
