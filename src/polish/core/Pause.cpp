#include "polish/core/Pause.h"

namespace murmela::polish {

// Not written yet: the text passes through as it is.
std::string apply_pause_punctuation(std::string_view text, const std::vector<PauseSegment> &)
{
    return std::string(text);
}

} // namespace murmela::polish
