#pragma once

#include <string>
#include <string_view>

namespace murmela::polish {

// Resolves spoken self-corrections ("at five, actually at six" keeps "at six").
std::string resolve_self_corrections(std::string_view text);

} // namespace murmela::polish
