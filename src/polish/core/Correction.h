#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace murmela::polish {

// Resolves spoken self-corrections ("at five, actually at six" keeps "at six").
std::string resolve_self_corrections(std::string_view text);

// True when the filler "i mean" at [start, end) of the text is a correction marker instead: right
// after a comma and before the words it puts right ("three, i mean four"). Before a new clause
// ("good, I mean it works") it stays a filler.
bool is_correction_marker(std::string_view text, size_t start, size_t end);

} // namespace murmela::polish
