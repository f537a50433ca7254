#pragma once

#include <cstddef>
#include <string_view>

// What surrounds a phrase in a text: the neighbouring words and the token it belongs to. Rules use
// it to tell a spoken command from the same word in an ordinary sentence.
namespace murmela::polish {

bool is_letter(char32_t c); // \p{L}
bool is_digit(char32_t c); // \p{Nd}
bool is_word_character(char32_t c); // \p{L}, \p{N} or "_"

struct WordBefore
{
    enum class Kind {
        ClauseStart, // the start of the text, a line break or a mark that ends a clause
        Word,
        Other,
    };
    Kind kind = Kind::Other;
    std::string_view word;
};

// What stands before byte `pos` on its line, past spaces.
WordBefore word_before(std::string_view text, size_t pos);

struct WordAfter
{
    std::string_view word; // empty when no word follows on the line
    bool possessive = false; // "'s" or "’s" directly at `pos`
};

// The word after byte `pos` on its line, past spaces; with `past_mark` also past one comma or colon.
WordAfter word_after(std::string_view text, size_t pos, bool past_mark);

// The run of non-whitespace characters that holds byte `pos`.
std::string_view token_around(std::string_view text, size_t pos);

// True for a URL, an e-mail address, a path, a host name, a dotted abbreviation or a file name:
// their marks are part of them.
bool is_protected_token(std::string_view token);

// True when byte `pos` lies inside such a token, also one that a comma or another mark directly
// follows ("example.com,then").
bool is_protected_at(std::string_view text, size_t pos);

} // namespace murmela::polish
