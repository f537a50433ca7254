#pragma once

#include <string>
#include <string_view>

namespace murmela::polish {

// Spoken punctuation becomes marks, spoken ordinals become list labels, each line is tidied.
std::string apply_smart_formatting(std::string_view text);

} // namespace murmela::polish
