#include "dictation/hud/HUDLevelMeter.h"

#include <cmath>

namespace murmela {

namespace {

constexpr double kAttack = 0.58;
constexpr double kRelease = 0.22;
// The smallest change worth a redraw; the epsilon keeps a change of exactly the threshold
// below it despite rounding.
constexpr double kPublishThreshold = 0.012 + 1e-12;
constexpr double kQuietInput = 0.015;
constexpr double kQuietRefreshBelow = 0.02;

} // namespace

std::optional<double> HUDLevelMeter::tick(double level)
{
    const double k = smoothedLevel < level ? kAttack : kRelease;
    smoothedLevel += (level - smoothedLevel) * k;
    const double change = std::abs(smoothedLevel - lastPublishedLevel);
    const bool moved = change > kPublishThreshold;
    const bool publish = level >= kQuietInput ? moved : (moved || lastPublishedLevel < kQuietRefreshBelow);
    if (!publish)
        return std::nullopt;
    lastPublishedLevel = smoothedLevel;
    return smoothedLevel;
}

} // namespace murmela
