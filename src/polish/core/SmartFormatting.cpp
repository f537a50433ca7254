#include "polish/core/SmartFormatting.h"

namespace murmela::polish {

// Not written yet: the text passes through as it is.
std::string apply_smart_formatting(std::string_view text)
{
    return std::string(text);
}

} // namespace murmela::polish
