/*
 * Finds the word on each side of a position in a UTF-8 text, and tells whether the position falls
 * inside a token whose punctuation belongs to it. The word scans walk whole code points with
 * decode_at and decode_last, and the views handed back point into the caller's text, so they last
 * no longer than it does. word_before and word_after stay on one line, while token_around runs to
 * white space. is_protected_at passes that token to is_protected_token, which strips outer marks
 * and then tries the looks_like_ tests. No state is kept between calls.
 */
#include "polish/core/WordContext.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

bool is_line_break(char32_t c)
{
    // The range takes in LF, vertical tab, form feed and CR; the others are next line, line
    // separator and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_inline_space(char32_t c)
{
    // Leaving out line breaks is what keeps word_before and word_after on the line where they
    // start.
    return is_white_space(c) && !is_line_break(c);
}

bool ends_clause(char32_t c)
{
    // Quotes, brackets and the plain hyphen are not listed, so word_before reports Other after
    // them, not a clause start.
    return is_line_break(c) || c == U'.' || c == U',' || c == U';' || c == U':' || c == U'!' || c == U'?' || c == U'…'
        || c == U'—';
}

// Apostrophes and hyphens inside a word ("don't", "во-первых").
bool is_word_joiner(char32_t c)
{
    return c == U'\'' || c == U'’' || c == U'-';
}

// `lower` must already be in lower case, since only `text` is folded. Bytes outside A to Z are
// compared as they stand.
bool ascii_equals_ignoring_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

bool ascii_starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && ascii_equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

template <size_t N> bool is_listed(std::string_view word, const std::array<std::string_view, N> &list)
{
    return std::any_of(
        list.begin(), list.end(), [word](std::string_view entry) { return ascii_equals_ignoring_case(word, entry); });
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "txt" and "TXT" but not "Next": a run-together sentence starts its second half with a capital.
bool written_in_one_case(std::string_view word)
{
    // A word without ASCII letters sets neither flag and passes, which lets "рф" through to the
    // domain list.
    const bool lower = std::any_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool upper = std::any_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return !(lower && upper);
}

// Only common endings count, so that "done.next" or "ok.so" still reads as two sentences.
constexpr auto kTopLevelDomains = std::to_array<std::string_view>({"com", "org", "net", "edu", "gov", "mil", "int",
    "info", "biz", "io", "dev", "app", "ai", "co", "me", "us", "uk", "de", "ru", "fr", "eu", "ca", "au", "nz", "nl",
    "ch", "es", "pl", "jp", "cn", "br", "tv", "fm", "xyz", "tech", "рф"});

// File types people name aloud; ".so" is left out because "ok.so" is far more often a sentence.
constexpr auto kFileExtensions = std::to_array<std::string_view>(
    {"txt", "md", "rst", "pdf", "doc", "docx", "odt", "rtf", "xls", "xlsx", "ods", "csv", "tsv", "ppt", "pptx", "odp",
        "epub", "json", "xml", "yaml", "yml", "toml", "ini", "cfg", "conf", "env", "log", "lock", "bak", "tmp", "html",
        "htm", "css", "scss", "js", "mjs", "cjs", "ts", "tsx", "jsx", "vue", "py", "ipynb", "rb", "go", "rs", "java",
        "kt", "swift", "c", "cc", "cpp", "cxx", "h", "hh", "hpp", "m", "mm", "cs", "php", "pl", "sh", "bash", "zsh",
        "ps1", "bat", "sql", "db", "sqlite", "lua", "dart", "qml", "ui", "cmake", "gradle", "git", "patch", "diff",
        "zip", "gz", "tgz", "bz2", "xz", "zst", "tar", "7z", "rar", "deb", "rpm", "dmg", "iso", "apk", "exe", "msi",
        "dll", "png", "jpg", "jpeg", "gif", "svg", "webp", "mp3", "mp4", "wav", "mov", "ics", "vcf"});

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
    // The size test guards the three index reads; a bare "C:" is too short to be a path.
    return token.size() >= 3 && is_ascii_letter(token[0]) && token[1] == ':' && (token[2] == '\\' || token[2] == '/');
}

// The dotted name at the start of the token ("docs.qt.io" of "docs.qt.io/qt-6"); empty without a dot.
std::string_view leading_dotted_name(std::string_view token)
{
    // `label_start` is where the current label begins. A dot found right there means an empty
    // label, so ".com" and "a..b" give no name.
    size_t pos = 0, label_start = 0;
    bool dotted = false;
    while (pos < token.size()) {
        const CodePoint c = decode_at(token, pos);
        if (c.value == U'.') {
            if (pos == label_start)
                return {};
            dotted = true;
            label_start = pos + 1;
        } else if (!is_word_character(c.value) && c.value != U'-') {
            break;
        }
        pos += c.length;
    }
    // A name that stops on its dot is refused too, as in "example./x", so the last label of a
    // returned name is never empty.
    if (!dotted || pos == label_start)
        return {};
    return token.substr(0, pos);
}

// "docs.qt.io/qt-6/qstring.html" and "example.com:8080/api" with any top-level domain;
// "example.com" and "example.com:8080" only with a known one.
bool looks_like_host(std::string_view token)
{
    const std::string_view host = leading_dotted_name(token);
    if (host.empty())
        return false;
    std::string_view rest = token.substr(host.size());
    if (rest.starts_with(':')) {
        // Counts the colon itself, so 1 means no digit followed. For ":8080/api" it reaches 5,
        // which leaves "/api" as the rest.
        size_t digits = 1;
        while (digits < rest.size() && is_ascii_digit(rest[digits]))
            ++digits;
        if (digits == 1)
            return false;
        rest.remove_prefix(digits);
    }
    const std::string_view top = host.substr(host.rfind('.') + 1);
    if (rest.starts_with('/')) {
        // The slash stands in for the list of known domains, but the last label must still be all
        // letters: "docs.qt.io/qt-6" passes and "3.14/2" does not.
        if (top.size() < 2)
            return false;
        for (size_t pos = 0; pos < top.size();) {
            const CodePoint c = decode_at(top, pos);
            if (!is_letter(c.value))
                return false;
            pos += c.length;
        }
        return true;
    }
    // Anything left after the name or port, such as "?x=1", rules it out. "done.Me" fails on its
    // mixed case and "done.next" on the list.
    return rest.empty() && written_in_one_case(top) && is_listed(top, kTopLevelDomains);
}

// "e.g", "i.e", "U.S.A": single Latin letters between dots.
bool looks_like_abbreviation(std::string_view token)
{
    // Letters sit at even indexes and dots at odd ones, so the length is odd: 3 for "e.g", 5 for
    // "U.S.A". is_protected_token has already stripped a final dot.
    if (token.size() < 3 || token.size() % 2 == 0)
        return false;
    for (size_t i = 0; i < token.size(); ++i) {
        if (i % 2 == 0 ? !is_ascii_letter(token[i]) : token[i] != '.')
            return false;
    }
    return true;
}

// "notes.txt", "archive.tar.gz", "README.md": a name of word characters with a known extension
// written in one case.
bool looks_like_file_name(std::string_view token)
{
    // The last dot decides: "archive.tar.gz" is judged by "gz", with "archive.tar" as its stem. A
    // name whose only dot comes first has no stem and is refused.
    const size_t dot = token.rfind('.');
    if (dot == 0 || dot == std::string_view::npos)
        return false;
    const std::string_view extension = token.substr(dot + 1);
    if (!written_in_one_case(extension) || !is_listed(extension, kFileExtensions))
        return false;
    const std::string_view stem = token.substr(0, dot);
    // Turns away a stem that ends in a mark, such as "wait." in "wait..txt". The stem is not empty
    // here, because the dot is not at index 0.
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
    // The general category comes as a single bit, so one AND tests it against all the letter
    // categories. Combining marks are not among them.
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_L_MASK) != 0;
}

bool is_digit(char32_t c)
{
    // Takes decimal digits of any script, unlike is_ascii_digit, which reads port numbers.
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_word_character(char32_t c)
{
    // The underscore is named because its category is punctuation. Numbers reach further than in
    // is_digit: "²" and "Ⅷ" are word characters too.
    return c == U'_' || (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

WordBefore word_before(std::string_view text, size_t pos)
{
    // A `pos` beyond the text counts as its end.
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
    // From here on the character before `end` is a word character, so the trim further down stops
    // before `end` and the word is never empty.
    if (!is_word_character(last))
        return {};
    // Joiners are taken in on the way left, so "don't" comes back whole. For "'tis" the apostrophe
    // is taken in as well and then trimmed off.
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
    // Looked up at `pos` itself, before spaces are skipped. Searching for the "s" gives the right
    // offset for both apostrophes, which differ in byte length, and the character after it must
    // not continue the word, so "'save" does not count.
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
    // One mark at most is passed: in ", , then" the second comma stops the scan and the word stays
    // empty.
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
    // Drops joiners at the end, so "well-" gives "well"; a run of joiners alone shrinks to
    // nothing.
    while (end > start && !is_word_character(decode_last(text.substr(0, end)).value))
        end -= decode_last(text.substr(0, end)).length;
    // A joiner at the front is not trimmed here: "'tis" leaves the word empty, whereas word_before
    // would give "tis".
    if (end > start && is_word_character(decode_at(text, start).value))
        after.word = text.substr(start, end - start);
    return after;
}

// Grows from `pos` both ways. With `pos` on a space the right side adds nothing, so the result is
// the token that ends there, or an empty view into `text`.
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
    // Both sets are matched byte by byte, which cannot split a character since ASCII bytes do not
    // occur inside longer UTF-8 sequences. The ellipsis takes several bytes and so has its own
    // loop.
    constexpr std::string_view opening = "([{<\"'";
    constexpr std::string_view closing = ")]}>\"',.;:!?";
    while (!token.empty() && opening.find(token.front()) != std::string_view::npos)
        token.remove_prefix(1);
    // With both ends stripped, "(example.com)," is judged as "example.com".
    while (!token.empty() && closing.find(token.back()) != std::string_view::npos)
        token.remove_suffix(1);
    while (token.ends_with("…"))
        token.remove_suffix(std::string_view("…").size());
    if (token.empty())
        return false;
    if (token.find("://") != std::string_view::npos || ascii_starts_with_ignoring_case(token, "www."))
        return true;
    return looks_like_email(token) || looks_like_path(token) || looks_like_host(token) || looks_like_abbreviation(token)
        || looks_like_file_name(token);
}

bool is_protected_at(std::string_view text, size_t pos)
{
    // The whole token goes first, because a URL may itself hold a comma.
    const std::string_view token = token_around(text, pos);
    if (is_protected_token(token))
        return true;
    // "example.com,then": a comma or another mark that ends the address after `pos` leaves the rest out.
    const size_t offset = std::min(pos, text.size()) - size_t(token.data() - text.data());
    // `offset` is `pos` counted from the start of the token. In "example.com,then" with `pos` 3
    // the cut is 11 and "example.com" is tested; with `pos` 13, inside "then", no mark follows and
    // the answer is false.
    const size_t cut = token.find_first_of(",;!?", offset);
    // A cut equal to `offset` means `pos` is on the mark itself, which is not part of the address.
    return cut != std::string_view::npos && cut > offset && is_protected_token(token.substr(0, cut));
}

} // namespace murmela::polish
