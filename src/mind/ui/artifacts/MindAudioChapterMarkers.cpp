/*
 * Orders chapters by start, finds the chapter under a play position, and maps that chapter to a
 * slide number. Nothing here keeps state, and the slide lookup builds on the chapter lookup.
 */
#include "mind/ui/artifacts/MindAudioChapterMarkers.h"

#include <algorithm>

namespace murmela {

namespace MindAudioChapterMarkers {

QList<MindClient::AudioChapterJSON> sorted(const QList<MindClient::AudioChapterJSON> &chapters)
{
    QList<MindClient::AudioChapterJSON> result = chapters;
    std::stable_sort(result.begin(), result.end(),
        [](const auto &a, const auto &b) { return a.startResolved() < b.startResolved(); });
    return result;
}

std::optional<QString> activeChapterID(const QList<MindClient::AudioChapterJSON> &chapters, double currentTime)
{
    if (chapters.isEmpty())
        return std::nullopt;
    QString candidate = chapters.first().idResolved();
    // The whole list is walked: the last chapter begun wins, even in an unsorted list.
    for (const MindClient::AudioChapterJSON &chapter : chapters) {
        // With starts 0, 30 and 60 and a time of 45, the first two pass the test and the second
        // one's id is left.
        if (chapter.startResolved() <= currentTime)
            candidate = chapter.idResolved();
    }
    return candidate;
}

} // namespace MindAudioChapterMarkers

namespace MindVideoChapterMarkers {

std::optional<int> slideIndex(const QList<MindClient::AudioChapterJSON> &chapters, double currentTime, int slideCount)
{
    if (slideCount < 1)
        return std::nullopt;
    const std::optional<QString> active = MindAudioChapterMarkers::activeChapterID(chapters, currentTime);
    if (!active)
        return std::nullopt;
    // The id is turned back into a chapter by its first match, so of two chapters that resolve to
    // the same id the earlier one gives the slide.
    const auto chapter
        = std::find_if(chapters.begin(), chapters.end(), [&](const auto &c) { return c.idResolved() == *active; });
    if (chapter == chapters.end())
        return std::nullopt;
    const qint64 slide = chapter->slide_index.value_or(0);
    if (slide < 0 || slide >= slideCount)
        return std::nullopt;
    return int(slide);
}

} // namespace MindVideoChapterMarkers

} // namespace murmela
