#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace murmela {

// Finds, in audio that arrives a piece at a time, the speaker's pauses where a recording may be
// cut into parts that are decoded alone. A window holds sound by the rule the trim uses: it
// reaches about -60 dBFS and stands 10 dB above the quietest window heard so far or within 26 dB
// of the loudest. A cut is made in the middle of the first `pause` of quiet that follows sound,
// once the part before it is at least `minimumPart` long, so a short dictation is never cut and
// a word is never split by the gap between its syllables.
class PauseSegmenter final
{
public:
    struct Settings
    {
        std::size_t windowSamples = 480; // 30 ms at 16 kHz
        // Measured on the project's read sentences: 0.5 s decodes them in parts as well as whole.
        std::size_t pauseSamples = 16000 / 2;
        // Parts shorter than this decode worse than the whole recording: unseen speech in parts of
        // 3 s or more had a third more word errors than decoded whole, in parts of 8 s or more none.
        std::size_t minimumPartSamples = 16000 * 8;
    };

    PauseSegmenter();
    explicit PauseSegmenter(Settings settings);

    /// Takes the next `count` samples (-1…1); the positions of the cuts they close, counted in
    /// samples from the first ever fed, in order.
    std::vector<std::size_t> feed(const float *samples, std::size_t count);
    const Settings &settings() const { return m_settings; }
    /// Samples fed so far.
    std::size_t position() const { return m_fed; }
    /// Where the first sound since the last cut began; none while there was none.
    std::optional<std::size_t> soundSinceCut() const
    {
        return m_soundSinceCut ? std::optional<std::size_t>(m_partSoundStart) : std::nullopt;
    }
    /// Where the recording would be cut if it ended now: when what was fed ends in quiet after
    /// sound since the last cut, and the quiet has reached as far as a cut lies into a pause, that
    /// place (where a cut will be made, should the pause grow long enough). None otherwise.
    std::optional<std::size_t> cutIfEndedNow() const;
    /// Where the quiet began when what was fed ends in quiet after sound since the last cut; none
    /// otherwise.
    std::optional<std::size_t> quietSinceSound() const;
    /// How long the quiet that begins at `start` (a window's start) lasted, up to what was fed.
    std::size_t quietFrom(std::size_t start) const;
    /// Whether every window from the one that holds `from` to the one that holds `to` was fed and
    /// quiet: the two lie in the same pause.
    bool quietBetween(std::size_t from, std::size_t to) const;

private:
    void takeWindow(double level, std::vector<std::size_t> &cuts);

    Settings m_settings;
    std::size_t m_fed = 0;
    double m_partial = 0; // energy of the window being filled
    std::size_t m_partialCount = 0;
    std::size_t m_windows = 0; // complete windows so far
    double m_loudest = 0;
    std::optional<double> m_room; // quietest window above digital silence
    bool m_soundSinceCut = false;
    std::size_t m_partSoundStart = 0; // where the part's first sound began
    std::size_t m_quietWindows = 0; // the run of quiet windows that ends at the last one
    std::vector<bool> m_quiet; // every window: whether it was quiet
};

} // namespace murmela
