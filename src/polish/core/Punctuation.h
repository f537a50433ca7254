#pragma once

#include <string>
#include <string_view>

// Comma rules for English and Russian, the final mark and the first capital.
namespace murmela::polish {

// `continuing`: the dictation goes on with a sentence already before the insertion point, so
// its first letter is left as dictated.
std::string apply_punctuation(std::string_view text, bool continuing);
// Appends "." or "?" unless the text already ends a sentence or has no word in it.
std::string ensure_sentence_ending(std::string_view text, bool is_russian);

} // namespace murmela::polish
