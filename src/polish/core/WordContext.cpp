#include "polish/core/WordContext.h"

#include <unicode/uchar.h>

#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

bool is_line_break(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_inline_space(char32_t c)
{
    return is_white_space(c) && !is_line_break(c);
}

bool ends_clause(char32_t c)
{
    return is_line_break(c) || c == U'.' || c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?' || c == U'…'
        || c == U'—';
}

// Apostrophes and hyphens inside a word ("don't", "во-первых").
bool is_word_joiner(char32_t c)
{
    return c == U'\'' || c == U'’' || c == U'-';
}

bool ascii_starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

bool is_ascii_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool looks_like_email(std::string_view token)
{
    const size_t at = token.find('@');
    if (at == 0 || at == std::string_view::npos)
        return false;
    const std::string_view domain = token.substr(at + 1);
    const size_t dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool looks_like_path(std::string_view token)
{
    if (token.starts_with('/') || token.starts_with("~/") || token.starts_with("./") || token.starts_with("../"))
        return true;
    return token.size() >= 3 && is_ascii_alnum(token[0]) && !(token[0] >= '0' && token[0] <= '9') && token[1] == ':'
        && (token[2] == '\\' || token[2] == '/');
}

// "notes.txt", "archive.tar.gz", "example.com", "e.g": a name of word characters with a short
// extension written in one case ("end.Next" is two sentences run together, not a file).
bool looks_like_file_name(std::string_view token)
{
    const size_t dot = token.rfind('.');
    if (dot == 0 || dot == std::string_view::npos)
        return false;
    const std::string_view extension = token.substr(dot + 1);
    if (extension.empty() || extension.size() > 5)
        return false;
    bool letter = false, lower = false, upper = false;
    for (const char c : extension) {
        if (!is_ascii_alnum(c))
            return false;
        letter = letter || !(c >= '0' && c <= '9');
        lower = lower || (c >= 'a' && c <= 'z');
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    if (!letter || (lower && upper))
        return false;
    const std::string_view stem = token.substr(0, dot);
    if (!is_word_character(decode_last(stem).value))
        return false;
    for (size_t pos = 0; pos < stem.size();) {
        const CodePoint c = decode_at(stem, pos);
        if (!is_word_character(c.value) && c.value != U'-' && c.value != U'.' && c.value != U'~')
            return false;
        pos += c.length;
    }
    return true;
}

} // namespace

bool is_letter(char32_t c)
{
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_L_MASK) != 0;
}

bool is_digit(char32_t c)
{
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_word_character(char32_t c)
{
    return c == U'_' || (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

WordBefore word_before(std::string_view text, size_t pos)
{
    size_t end = std::min(pos, text.size());
    while (end > 0) {
        const CodePoint c = decode_last(text.substr(0, end));
        if (!is_inline_space(c.value))
            break;
        end -= c.length;
    }
    if (end == 0)
        return {WordBefore::Kind::ClauseStart, {}};
    const char32_t last = decode_last(text.substr(0, end)).value;
    if (ends_clause(last))
        return {WordBefore::Kind::ClauseStart, {}};
    if (!is_word_character(last))
        return {};
    size_t start = end;
    while (start > 0) {
        const CodePoint c = decode_last(text.substr(0, start));
        if (!is_word_character(c.value) && !is_word_joiner(c.value))
            break;
        start -= c.length;
    }
    // A joiner only counts inside a word.
    while (start < end && !is_word_character(decode_at(text, start).value))
        start += decode_at(text, start).length;
    return {WordBefore::Kind::Word, text.substr(start, end - start)};
}

WordAfter word_after(std::string_view text, size_t pos, bool past_mark)
{
    WordAfter after;
    if (pos >= text.size())
        return after;
    const std::string_view rest = text.substr(pos);
    after.possessive = (rest.starts_with("'s") || rest.starts_with("’s"))
        && !is_word_character(decode_at(rest, rest.find('s') + 1).value);
    size_t start = pos;
    const auto skip_spaces = [&] {
        while (start < text.size()) {
            const CodePoint c = decode_at(text, start);
            if (!is_inline_space(c.value))
                break;
            start += c.length;
        }
    };
    skip_spaces();
    if (past_mark && start < text.size() && (text[start] == ',' || text[start] == ':')) {
        ++start;
        skip_spaces();
    }
    size_t end = start;
    while (end < text.size()) {
        const CodePoint c = decode_at(text, end);
        if (!is_word_character(c.value) && !is_word_joiner(c.value))
            break;
        end += c.length;
    }
    while (end > start && !is_word_character(decode_last(text.substr(0, end)).value))
        end -= decode_last(text.substr(0, end)).length;
    if (end > start && is_word_character(decode_at(text, start).value))
        after.word = text.substr(start, end - start);
    return after;
}

std::string_view token_around(std::string_view text, size_t pos)
{
    size_t start = std::min(pos, text.size());
    while (start > 0) {
        const CodePoint c = decode_last(text.substr(0, start));
        if (is_white_space(c.value))
            break;
        start -= c.length;
    }
    size_t end = std::min(pos, text.size());
    while (end < text.size()) {
        const CodePoint c = decode_at(text, end);
        if (is_white_space(c.value))
            break;
        end += c.length;
    }
    return text.substr(start, end - start);
}

bool is_protected_token(std::string_view token)
{
    constexpr std::string_view opening = "([{<\"'";
    constexpr std::string_view closing = ")]}>\"',.;:!?";
    while (!token.empty() && opening.find(token.front()) != std::string_view::npos)
        token.remove_prefix(1);
    while (!token.empty() && closing.find(token.back()) != std::string_view::npos)
        token.remove_suffix(1);
    while (token.ends_with("…"))
        token.remove_suffix(std::string_view("…").size());
    if (token.empty())
        return false;
    if (token.find("://") != std::string_view::npos || ascii_starts_with_ignoring_case(token, "www."))
        return true;
    return looks_like_email(token) || looks_like_path(token) || looks_like_file_name(token);
}

} // namespace murmela::polish
