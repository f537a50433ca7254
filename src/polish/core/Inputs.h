#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The library's own copies of the caller's lists, made at the C boundary.
namespace murmela::polish {

struct Snippet
{
    std::string trigger;
    std::string expansion;
};

// One timed piece of the transcription; times are as the speech engine gave them (unchecked).
struct PauseSegment
{
    std::string text;
    int64_t start_ms = 0;
    int64_t end_ms = 0;
};

} // namespace murmela::polish
