#pragma once

#include <string>
#include <string_view>

namespace murmela::polish {

// Merges words that speech engines commonly split; `language` is "en" or "ru".
std::string apply_spell_fixes(std::string_view text, std::string_view language);

} // namespace murmela::polish
