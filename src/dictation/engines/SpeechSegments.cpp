#include "dictation/engines/SpeechSegments.h"

#include <algorithm>
#include <limits>

#include "dictation/engines/TranscriptSeam.h"

namespace murmela {

namespace {

// Levels are mean squares: -60 dBFS, and a twentieth of the amplitude is a four-hundredth of the power.
constexpr double kSoundFloor = 1e-3 * 1e-3;

} // namespace

std::vector<SampleRange> splitAtPauses(
    const float *samples, std::size_t count, std::size_t maxSamples, std::size_t windowSamples)
{
    std::vector<SampleRange> ranges;
    if (count == 0)
        return ranges;
    maxSamples = std::max<std::size_t>(maxSamples, 2);
    windowSamples = std::clamp<std::size_t>(windowSamples, 1, maxSamples / 2);
    std::size_t begin = 0;
    while (count - begin > maxSamples) {
        // The window of least energy between half and all of the longest stretch allowed.
        const std::size_t first = begin + maxSamples / 2;
        const std::size_t last = begin + maxSamples - windowSamples;
        std::size_t cut = begin + maxSamples;
        double quietest = std::numeric_limits<double>::max();
        for (std::size_t at = first; at <= last; at += windowSamples / 2 + 1) {
            double energy = 0;
            for (std::size_t i = at; i < at + windowSamples; ++i)
                energy += double(samples[i]) * double(samples[i]);
            if (energy < quietest) {
                quietest = energy;
                cut = at + windowSamples / 2;
            }
        }
        ranges.push_back({begin, cut});
        begin = cut;
    }
    ranges.push_back({begin, count});
    return ranges;
}

namespace {

// The mean energy of each window, the loudest of them and the quietest that holds any sound.
struct WindowLevels
{
    std::vector<double> levels;
    double loudest = 0;
    double room = std::numeric_limits<double>::max();
};

WindowLevels windowLevels(const float *samples, std::size_t count, std::size_t windowSamples)
{
    const std::size_t windows = (count + windowSamples - 1) / windowSamples;
    WindowLevels result;
    result.levels.assign(windows, 0.0);
    for (std::size_t w = 0; w < windows; ++w) {
        const std::size_t begin = w * windowSamples;
        const std::size_t end = std::min(count, begin + windowSamples);
        double energy = 0;
        for (std::size_t i = begin; i < end; ++i)
            energy += double(samples[i]) * double(samples[i]);
        const double level = energy / double(end - begin);
        result.levels[w] = level;
        result.loudest = std::max(result.loudest, level);
        if (level >= kSoundFloor)
            result.room = std::min(result.room, level);
    }
    return result;
}

SampleRange boundsOf(
    const WindowLevels &measured, std::size_t count, std::size_t windowSamples, std::size_t marginSamples)
{
    const std::vector<double> &levels = measured.levels;
    const std::size_t windows = levels.size();
    const double loudest = measured.loudest;
    constexpr double kFloor = kSoundFloor;
    if (loudest < kFloor)
        return {0, 0};
    const double nearLoudest = loudest / 400.0;
    // Each end is measured against the room it starts in: its quietest window within twice the
    // margin (digital silence says nothing of the room). Sound stands 10 dB above that room or
    // within 26 dB of the loudest window, so a sentence spoken softly before a louder one, or
    // in a room quieter than the louder one's recording, is kept.
    const std::size_t reach
        = std::clamp<std::size_t>((2 * marginSamples + windowSamples - 1) / windowSamples, 1, windows);
    const auto threshold = [&](std::size_t from, std::size_t to) {
        double room = std::numeric_limits<double>::max();
        for (std::size_t w = from; w < to; ++w) {
            if (levels[w] >= kFloor)
                room = std::min(room, levels[w]);
        }
        return room == std::numeric_limits<double>::max() ? kFloor
                                                          : std::max(kFloor, std::min(room * 10.0, nearLoudest));
    };
    const double leading = threshold(0, reach);
    const double trailing = threshold(windows - reach, windows);
    // The loudest window passes both thresholds, so there is a first and a last.
    std::size_t first = 0;
    while (levels[first] < leading)
        ++first;
    std::size_t last = windows - 1;
    while (levels[last] < trailing)
        --last;
    return {first * windowSamples, std::min(count, (last + 1) * windowSamples)};
}

// A decoder that loops says a phrase again and again until its cap: a phrase said at least three
// times in a row, `kLoopWords` words or more in all (case and marks aside), which speech does not.
// It may loop inside a word too ("Oememememe..."): a few letters said at least four times in a row
// within one word, `kLoopLetters` letters or more in all.
constexpr qsizetype kLoopLongestPhrase = 12;
constexpr qsizetype kLoopWords = 12;
constexpr qsizetype kLoopLongestSyllable = 8;
constexpr qsizetype kLoopLetters = 12;

bool loopsInside(const QString &word)
{
    const qsizetype count = word.size();
    if (count < kLoopLetters)
        return false;
    for (qsizetype length = 1; length <= kLoopLongestSyllable; ++length) {
        const qsizetype wanted = std::max<qsizetype>(4, (kLoopLetters + length - 1) / length);
        // The letters at `at` and `at + length` agree along a run: `run` long makes a run of copies.
        qsizetype run = 0;
        for (qsizetype at = 0; at + length < count; ++at) {
            run = word[at] == word[at + length] ? run + 1 : 0;
            if (run >= length * (wanted - 1))
                return true;
        }
    }
    return false;
}

bool repeatsItself(const QString &text)
{
    const QStringList words = comparedWords(text);
    if (std::any_of(words.begin(), words.end(), loopsInside))
        return true;
    const qsizetype count = words.size();
    for (qsizetype length = 1; length <= kLoopLongestPhrase; ++length) {
        // Copies in a row of the phrase that begins at `at`.
        const qsizetype wanted = std::max<qsizetype>(3, (kLoopWords + length - 1) / length);
        for (qsizetype at = 0; at + length * wanted <= count; ++at) {
            qsizetype copies = 1;
            while (copies < wanted) {
                bool same = true;
                for (qsizetype k = 0; k < length && same; ++k)
                    same = words[at + k] == words[at + copies * length + k];
                if (!same)
                    break;
                ++copies;
            }
            if (copies == wanted)
                return true;
        }
    }
    return false;
}

} // namespace

SampleRange speechBounds(const float *samples, std::size_t count, std::size_t windowSamples, std::size_t marginSamples)
{
    windowSamples = std::max<std::size_t>(windowSamples, 1);
    return boundsOf(windowLevels(samples, count, windowSamples), count, windowSamples, marginSamples);
}

SampleRange trimSilence(const float *samples, std::size_t count, std::size_t windowSamples, std::size_t marginSamples)
{
    const SampleRange sound = speechBounds(samples, count, windowSamples, marginSamples);
    if (sound.end == sound.begin)
        return sound;
    // Only a long quiet end is cut: a short one costs the model nothing, and where the recording
    // starts (or ends) with speech, its quietest window is speech itself, so what lies below the
    // threshold there may be the first (or last) word.
    return {sound.begin > 2 * marginSamples ? sound.begin - marginSamples : 0,
        count - sound.end > 2 * marginSamples ? sound.end + marginSamples : count};
}

SoundLayout layOutSound(const float *samples, std::size_t count, std::size_t windowSamples, std::size_t marginSamples)
{
    windowSamples = std::max<std::size_t>(windowSamples, 1);
    // Measured once: the bounds and the layout inside them read the same windows.
    const WindowLevels measured = windowLevels(samples, count, windowSamples);
    const std::vector<double> &levels = measured.levels;
    const double loudest = measured.loudest;
    const double room = measured.room;
    SoundLayout layout;
    layout.sound = boundsOf(measured, count, windowSamples, marginSamples);
    if (layout.sound.end == layout.sound.begin)
        return layout;
    const double threshold = std::max(kSoundFloor, std::min(room * 10.0, loudest / 400.0));
    std::optional<std::size_t> first;
    std::size_t lastEnd = 0;
    for (std::size_t w = layout.sound.begin / windowSamples; w * windowSamples < layout.sound.end; ++w) {
        if (levels[w] < threshold)
            continue;
        const std::size_t begin = w * windowSamples;
        if (first && begin > lastEnd
            && (!layout.longestQuiet || begin - lastEnd > layout.longestQuiet->end - layout.longestQuiet->begin))
            layout.longestQuiet = SampleRange {lastEnd, begin};
        if (!first)
            first = begin;
        lastEnd = std::min(count, begin + windowSamples);
        layout.soundSamples += lastEnd - begin;
    }
    return layout;
}

QString decodeWholly(const float *samples, SampleRange range, std::size_t windowSamples, std::size_t marginSamples,
    double minLettersPerSecond, int splits, int retries,
    const std::function<QString(SampleRange range, const SoundLayout &layout, int attempt)> &decode)
{
    const SoundLayout layout
        = layOutSound(samples + range.begin, range.end - range.begin, windowSamples, marginSamples);
    if (layout.sound.end == layout.sound.begin)
        return {};
    const auto letters = [](const QString &heard) {
        return std::count_if(heard.begin(), heard.end(), [](QChar c) { return c.isLetterOrNumber(); });
    };
    constexpr double kRate = 16000;
    const auto stopsShort = [&](const QString &heard) {
        return double(letters(heard)) < minLettersPerSecond * double(layout.soundSamples) / kRate;
    };
    const auto wrong = [&](const QString &heard) { return stopsShort(heard) || repeatsItself(heard); };
    // A reading that does not repeat itself is better than one that does, else the longer.
    const auto better = [&](const QString &heard, const QString &than) {
        const bool loops = repeatsItself(heard);
        return loops != repeatsItself(than) ? !loops : letters(heard) > letters(than);
    };
    QString text = decode(range, layout, 0);
    for (int attempt = 1; attempt <= retries && wrong(text); ++attempt) {
        const QString again = decode(range, layout, attempt);
        if (better(again, text))
            text = again;
    }
    if (splits <= 0 || !layout.longestQuiet || !wrong(text))
        return text;
    const std::size_t cut = range.begin + (layout.longestQuiet->begin + layout.longestQuiet->end) / 2;
    const QString first = decodeWholly(
        samples, {range.begin, cut}, windowSamples, marginSamples, minLettersPerSecond, splits - 1, 0, decode);
    const QString second = decodeWholly(
        samples, {cut, range.end}, windowSamples, marginSamples, minLettersPerSecond, splits - 1, 0, decode);
    const QString halves = joinAtSeam(first, second);
    return better(halves, text) ? halves : text;
}

} // namespace murmela
