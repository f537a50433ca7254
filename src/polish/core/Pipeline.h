#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "polish/core/Inputs.h"

namespace murmela::polish {

// Runs every rule in order on one raw transcript.
std::string local_polish_with_snippets_and_segments(std::string_view text, const std::vector<std::string> &dictionary,
    const std::vector<Snippet> &snippets, std::string_view before_text, const std::vector<PauseSegment> &segments);

// True when the text before the insertion point leaves a sentence open.
bool continues_sentence(std::string_view before_text);

} // namespace murmela::polish
