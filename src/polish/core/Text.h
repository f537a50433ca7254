#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers shared by every polish rule. All texts are UTF-8 that was checked at the C
// boundary, so the decoders here may assume well-formed input.
namespace murmela::polish {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

struct CodePoint
{
    char32_t value = 0;
    size_t length = 0; // bytes; 0 only for an empty text
};

// The code point starting at byte `pos` (which must be a character start).
CodePoint decode_at(std::string_view text, size_t pos);
// The last code point of the text.
CodePoint decode_last(std::string_view text);
void append_utf8(std::string &out, char32_t value);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes leading and trailing Unicode whitespace.
std::string_view trim(std::string_view text);
// Removes only leading and trailing space, tab, line feed and carriage return.
std::string_view line_trim(std::string_view text);

// Full Unicode case mappings (root locale, so "ß" upper-cases to "SS").
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// "ru" when any character lies in the Cyrillic block U+0400..U+04FF, else "en".
std::string_view language_of(std::string_view text);

} // namespace murmela::polish
