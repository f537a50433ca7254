#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "polish/core/Inputs.h"

namespace murmela::polish {

// Puts a comma or a full stop where the speaker paused between two timed segments.
std::string apply_pause_punctuation(std::string_view text, const std::vector<PauseSegment> &segments);

// Pause thresholds in ms, each read from the environment once per process on first use.
int64_t pause_sentence_threshold_ms(); // POLISH_PAUSE_SENTENCE_MS, default 800
int64_t pause_comma_threshold_ms(); // POLISH_PAUSE_COMMA_MS, default 450

// One threshold from the variable's value (nullopt when unset): a trimmed signed decimal of at
// least 1, else the default.
int64_t parse_pause_threshold(std::optional<std::string_view> value, int64_t fallback);

} // namespace murmela::polish
