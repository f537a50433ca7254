#pragma once

#include "mind/records/ArtifactRecords.h"

namespace murmela {

// Which renderer previews an artifact: decided by its kind, and only when its body holds what
// that renderer needs; a malformed body falls back to text.
enum class MindStudioPreviewKind {
    Chart,
    DataTable,
    MindMap,
    Slides,
    Timeline,
    Infographic,
    AudioPlayer,
    AudioPending,
    Text,
};

MindStudioPreviewKind mindStudioPreviewKind(const MindClient::Artifact &artifact);

} // namespace murmela
