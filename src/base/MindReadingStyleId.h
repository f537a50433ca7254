#pragma once

#include "base/RawValues.h"

namespace murmela {

// The reading styles of the Mind window, in catalogue order. The raw values are stored and
// synced; they never change.
enum class MindReadingStyleId {
    Default,
    Paper,
    Sepia,
    Slate,
    Sage,
    Cream,
    Mono,
    Linen,
    Ink,
    Navy,
    Aurora,
    Frost,
    DeepFocus,
    SoftPaper,
};

MURMELA_RAW_VALUES(MindReadingStyleId, {MindReadingStyleId::Default, "default"}, {MindReadingStyleId::Paper, "paper"},
    {MindReadingStyleId::Sepia, "sepia"}, {MindReadingStyleId::Slate, "slate"}, {MindReadingStyleId::Sage, "sage"},
    {MindReadingStyleId::Cream, "cream"}, {MindReadingStyleId::Mono, "mono"}, {MindReadingStyleId::Linen, "linen"},
    {MindReadingStyleId::Ink, "ink"}, {MindReadingStyleId::Navy, "navy"}, {MindReadingStyleId::Aurora, "aurora"},
    {MindReadingStyleId::Frost, "frost"}, {MindReadingStyleId::DeepFocus, "deep-focus"},
    {MindReadingStyleId::SoftPaper, "soft-paper"})

} // namespace murmela
