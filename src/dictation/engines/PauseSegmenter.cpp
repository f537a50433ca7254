/*
 * Averages incoming samples into fixed windows, judges each as sound or quiet against the levels
 * heard so far, and reports a cut once a pause is long enough. feed() carries a half-filled window
 * over to the next call and hands each full one to takeWindow(), where the verdicts and the cut
 * state change. The queries read that state, so they lag the samples fed by the unfinished window.
 */
#include "dictation/engines/PauseSegmenter.h"

#include <algorithm>

namespace murmela {

namespace {

// Mean squares: -60 dBFS, and a twentieth of the amplitude is a four-hundredth of the power.
constexpr double kFloor = 1e-3 * 1e-3;
constexpr double kNearLoudest = 1.0 / 400.0;
constexpr double kAboveRoom = 10.0;

} // namespace

PauseSegmenter::PauseSegmenter()
    : PauseSegmenter(Settings())
{
}

PauseSegmenter::PauseSegmenter(Settings settings)
    : m_settings(settings)
{
    // quietFrom() and quietBetween() divide by this, so zero is raised to one.
    m_settings.windowSamples = std::max<std::size_t>(m_settings.windowSamples, 1);
}

std::vector<std::size_t> PauseSegmenter::feed(const float *samples, std::size_t count)
{
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < count; ++i) {
        m_partial += double(samples[i]) * double(samples[i]);
        ++m_fed;
        if (++m_partialCount < m_settings.windowSamples)
            continue;
        takeWindow(m_partial / double(m_partialCount), cuts);
        m_partial = 0;
        m_partialCount = 0;
    }
    return cuts;
}

std::optional<std::size_t> PauseSegmenter::cutIfEndedNow() const
{
    const std::size_t quiet = m_quietWindows * m_settings.windowSamples;
    if (!m_soundSinceCut || quiet == 0 || quiet < m_settings.pauseSamples / 2)
        return std::nullopt;
    // With the defaults, nine quiet windows (4320 samples) are the first to reach the 4000 needed.
    // Quiet that began at 144000 then gives 148000, and keeps giving it however long the pause
    // grows.
    return m_windows * m_settings.windowSamples - quiet + m_settings.pauseSamples / 2;
}

std::optional<std::size_t> PauseSegmenter::quietSinceSound() const
{
    if (!m_soundSinceCut || m_quietWindows == 0)
        return std::nullopt;
    return (m_windows - m_quietWindows) * m_settings.windowSamples;
}

std::size_t PauseSegmenter::quietFrom(std::size_t start) const
{
    std::size_t window = start / m_settings.windowSamples;
    const std::size_t first = window;
    while (window < m_quiet.size() && m_quiet[window])
        ++window;
    return (window - first) * m_settings.windowSamples;
}

bool PauseSegmenter::quietBetween(std::size_t from, std::size_t to) const
{
    const std::size_t first = std::min(from, to) / m_settings.windowSamples;
    const std::size_t last = std::max(from, to) / m_settings.windowSamples;
    if (last >= m_quiet.size())
        return false;
    return std::all_of(m_quiet.begin() + std::ptrdiff_t(first), m_quiet.begin() + std::ptrdiff_t(last) + 1,
        [](bool quiet) { return quiet; });
}

void PauseSegmenter::takeWindow(double level, std::vector<std::size_t> &cuts)
{
    ++m_windows;
    m_loudest = std::max(m_loudest, level);
    // Digital silence is left out, or one window of zeros would hold the room at 0 for good.
    if (level >= kFloor)
        m_room = m_room ? std::min(*m_room, level) : level;
    // Passing the lower of the two limits is enough: a room of 1e-5 and a loudest of 1e-2 give
    // 1e-4 and 2.5e-5, so 2.5e-5 decides.
    const double threshold
        = std::max(kFloor, std::min(m_room ? *m_room * kAboveRoom : kFloor, m_loudest * kNearLoudest));
    // The loudest window so far always holds sound, so a part of speech alone in a quiet room
    // has its room measured by its own quietest window.
    const bool sound = level >= kFloor && level >= threshold;
    // A verdict stays as first given, though later windows may move the threshold.
    m_quiet.push_back(!sound);
    if (sound) {
        if (!m_soundSinceCut)
            m_partSoundStart = (m_windows - 1) * m_settings.windowSamples;
        m_soundSinceCut = true;
        m_quietWindows = 0;
        return;
    }
    ++m_quietWindows;
    if (!m_soundSinceCut || m_quietWindows * m_settings.windowSamples < m_settings.pauseSamples)
        return;
    const std::size_t quietStart = (m_windows - m_quietWindows) * m_settings.windowSamples;
    // A part still too short keeps its sound start and grows on past this pause.
    if (quietStart - m_partSoundStart < m_settings.minimumPartSamples)
        return;
    cuts.push_back(*cutIfEndedNow());
    m_soundSinceCut = false;
}

} // namespace murmela
