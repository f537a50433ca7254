#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

namespace murmela::NotesJsonEscapes {

// The characters JSON writes with a short escape, each beside the letter after its backslash; the
// notes' plain readers and writers of their stored JSON take them from here.
inline constexpr std::pair<char16_t, char> kShort[]
    = {{u'"', '"'}, {u'\\', '\\'}, {u'/', '/'}, {u'\b', 'b'}, {u'\f', 'f'}, {u'\n', 'n'}, {u'\r', 'r'}, {u'\t', 't'}};

// The letter that escapes `c`, or 0 when it has none.
constexpr char letterFor(char16_t c)
{
    const auto *it = std::find_if(std::begin(kShort), std::end(kShort), [c](const auto &e) { return e.first == c; });
    return it == std::end(kShort) ? 0 : it->second;
}

// The character `letter` escapes, or 0 when it is no short escape's.
constexpr char16_t characterFor(char letter)
{
    const auto *it
        = std::find_if(std::begin(kShort), std::end(kShort), [letter](const auto &e) { return e.second == letter; });
    return it == std::end(kShort) ? 0 : it->first;
}

} // namespace murmela::NotesJsonEscapes
