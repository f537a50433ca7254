#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "mind/records/ArtifactBodyJSON.h"

namespace murmela {

// The chapter rules the audio player, its pending preview and the slide carousel share.
namespace MindAudioChapterMarkers {

// Ascending by start (`start_sec`, else `start`, else 0); equal starts keep their order.
QList<MindClient::AudioChapterJSON> sorted(const QList<MindClient::AudioChapterJSON> &chapters);
// The resolved id of the last chapter, in the given order, that starts at or before
// `currentTime`; the first chapter's when none does; none for no chapters.
std::optional<QString> activeChapterID(const QList<MindClient::AudioChapterJSON> &chapters, double currentTime);

} // namespace MindAudioChapterMarkers

namespace MindVideoChapterMarkers {

// The slide of the active chapter among `chapters` (in chapter order) at `currentTime`: its
// `slide_index` (0 when absent); none when it lies outside `slideCount` slides or there is no
// chapter or slide.
std::optional<int> slideIndex(const QList<MindClient::AudioChapterJSON> &chapters, double currentTime, int slideCount);

} // namespace MindVideoChapterMarkers

} // namespace murmela
