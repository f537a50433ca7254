#include "polish/core/Spellcheck.h"

namespace murmela::polish {

// Not written yet: the text passes through as it is.
std::string apply_spell_fixes(std::string_view text, std::string_view)
{
    return std::string(text);
}

} // namespace murmela::polish
