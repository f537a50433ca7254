#include "polish/core/Correction.h"

namespace murmela::polish {

// Not written yet: the text passes through as it is.
std::string resolve_self_corrections(std::string_view text)
{
    return std::string(text);
}

} // namespace murmela::polish
