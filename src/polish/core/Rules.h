#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "polish/core/Inputs.h"

// Snippets, dictionary spellings, fillers, and the spacing helpers later steps share.
namespace murmela::polish {

// Expands the first snippet (longest trigger first) found as whole words; one snippet at most.
std::string apply_snippets(std::string_view text, const std::vector<Snippet> &snippets);
// Gives every case variant of each term the user's spelling.
std::string apply_dictionary(std::string_view text, const std::vector<std::string> &dictionary);
// Drops Russian and English filler words.
std::string remove_fillers(std::string_view text);

// Trims the line and reduces each run of spaces and tabs to one space.
std::string collapse_spaces(std::string_view line);
// collapse_spaces on every line; empty lines stay, no line feed at the end.
std::string collapse_spaces_preserve_newlines(std::string_view text);
// Upper-cases the first character after leading spaces, tabs and line breaks.
std::string capitalize_first(std::string_view text);

} // namespace murmela::polish
