#include "mind/ui/style/MindEnvironmentBackdrop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QTimer>

namespace murmela {

namespace {

// The drift, 0 to 1, at `phase` milliseconds into the journey: out over one leg, back over the
// next, without end.
double driftAt(qint64 phase)
{
    const qint64 leg = MindBackdropModel::kLegMilliseconds;
    const double v = double(phase % (2 * leg)) / double(leg);
    return MindBackdropModel::eased(v <= 1 ? v : 2 - v);
}

// The first moment from `phase` on at which the drift is nearer another of `places` than
// `index`. The eased drift is half a cosine, so where it crosses the midpoint to the next place
// is worked out, not waited for.
qint64 nextPlaceAt(qint64 phase, int index, int places)
{
    const qint64 leg = MindBackdropModel::kLegMilliseconds;
    qint64 legStart = phase - phase % leg;
    // This leg, or after a turn at either end the next one.
    for (int i = 0; i < 3; ++i, legStart += leg) {
        const bool outward = (legStart / leg) % 2 == 0;
        const double midpoint = (index + (outward ? 0.5 : -0.5)) / places;
        if (midpoint <= 0 || midpoint >= 1)
            continue;
        const double t = std::acos(1 - 2 * midpoint) / std::numbers::pi;
        // A millisecond past the crossing, so that the drift is surely over it.
        const qint64 at = legStart + qint64(std::ceil((outward ? t : 1 - t) * double(leg))) + 1;
        if (at > phase)
            return at;
    }
    return phase + leg;
}

} // namespace

void MindEnvironmentBackdrop::step()
{
    const qint64 running = m_running.elapsed();
    const double drift = driftAt(m_phaseMs + running);
    if (m_cache.size != size() || !m_cache.model) {
        // The first paint fills the cache; until then the drift is drawn as it is.
        m_drift = drift;
        m_drawnMs = running;
        update();
        m_frame->start(1000 / kFramesPerSecond);
        return;
    }
    if (m_cache.places < 0)
        m_cache.places = placesPerLeg(m_cache);
    const int places = m_cache.places;
    if (places == 0)
        return; // nothing drawn would move; a new look starts the frames again
    const int index = int(std::lround(drift * places));
    const double drawn = double(index) / places;
    if (drawn != m_drift) {
        constexpr qint64 kFrameGapMs = 1000 / kFramesPerSecond;
        if (running - m_drawnMs < kFrameGapMs) {
            m_frame->start(int(kFrameGapMs - (running - m_drawnMs)));
            return;
        }
        // Only the glows' rims move: the rest of a frame, and the panes standing on it, stay as drawn.
        const QRegion changed = changedBetween(m_cache, m_drift, drawn);
        m_drift = drawn;
        m_drawnMs = running;
        if (!changed.isEmpty())
            update(changed);
    }
    scheduleAfter(index, places);
}

void MindEnvironmentBackdrop::scheduleAfter(int index, int places)
{
    const qint64 phase = m_phaseMs + m_running.elapsed();
    m_frame->start(
        int(std::min<qint64>(nextPlaceAt(phase, index, places) - phase, MindBackdropModel::kLegMilliseconds)));
}
} // namespace murmela
