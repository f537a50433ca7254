/*
 * Steps through UTF-8 text by code point and builds trimming and language detection on that, with
 * case mapping handed to ICU. The validity check is strict, while the decoders do no checking and
 * rely on text that would pass it. Loops here advance by the length a decoder returns, so that
 * length must stay above zero while bytes remain. The trimming functions return views into the
 * caller's text, which must outlive them; the case functions return new strings.
 */
#include "polish/core/Text.h"

#include <climits>

#include <unicode/ucasemap.h>

namespace murmela::polish {

bool is_valid_utf8(std::string_view text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. A
        // stray continuation byte (0x80 to 0xBF) matches no branch and is rejected too.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // Must come before any read past the lead byte, since a sequence may be cut off by the end
        // of the text.
        if (size - i < length)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        // Starts at 2 because the second byte was already held to its narrower range.
        for (size_t k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

CodePoint decode_at(std::string_view text, size_t pos)
{
    if (pos >= text.size())
        return {};
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data()) + pos;
    const size_t available = text.size() - pos;
    const unsigned char lead = bytes[0];
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut short is clipped to the bytes left, so the reads stay inside the text and the
    // length is still at least 1.
    if (length > available)
        length = available;
    char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    // Each continuation byte adds six bits: for D0 BF the lead gives 0x10, and (0x10 << 6) | 0x3F
    // is U+043F.
    for (size_t k = 1; k < length; ++k)
        value = (value << 6) | (bytes[k] & 0x3F);
    return {value, length};
}

CodePoint decode_last(std::string_view text)
{
    if (text.empty())
        return {};
    size_t pos = text.size() - 1;
    // Continuation bytes have the form 10xxxxxx, so this backs up to the lead byte: for E2 80 A6
    // from offset 2 to 0.
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    return decode_at(text, pos);
}

// The value is not checked, so the caller must pass a valid code point. U+2014 takes the
// three-byte branch and gives E2 80 94.
void append_utf8(std::string &out, char32_t value)
{
    if (value < 0x80) {
        out += char(value);
    } else if (value < 0x800) {
        out += char(0xC0 | (value >> 6));
        out += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += char(0xE0 | (value >> 12));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    } else {
        out += char(0xF0 | (value >> 18));
        out += char(0x80 | ((value >> 12) & 0x3F));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    }
}

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        const CodePoint c = decode_at(text, start);
        if (!is_white_space(c.value))
            break;
        start += c.length;
    }
    size_t end = text.size();
    // Stopping at `start` makes text of whitespace alone an empty view.
    while (end > start) {
        const CodePoint c = decode_last(text.substr(0, end));
        if (!is_white_space(c.value))
            break;
        end -= c.length;
    }
    return text.substr(start, end - start);
}

std::string_view line_trim(std::string_view text)
{
    constexpr std::string_view line_space = " \t\n\r";
    const size_t start = text.find_first_not_of(line_space);
    if (start == std::string_view::npos)
        return {};
    const size_t end = text.find_last_not_of(line_space);
    return text.substr(start, end - start + 1);
}

namespace {

const UCaseMap *root_case_map()
{
    // A const UCaseMap may be used by many threads at once.
    static const UCaseMap *map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap *created = ucasemap_open("", 0, &status);
        // A failed open is remembered as null and not retried; map_case then returns its input
        // unchanged.
        return U_SUCCESS(status) ? created : nullptr;
    }();
    return map;
}

using CaseFunction = int32_t (*)(const UCaseMap *, char *, int32_t, const char *, int32_t, UErrorCode *);

// Falls back to the unchanged text if the mapping cannot be made.
std::string map_case(std::string_view text, CaseFunction function)
{
    const UCaseMap *map = root_case_map();
    // The size limit keeps the int32_t casts below from overflowing, spare bytes included.
    if (!map || text.empty() || text.size() > INT32_MAX / 4)
        return std::string(text);
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length
            = function(map, out.data(), int32_t(out.size()), text.data(), int32_t(text.size()), &status);
        // On overflow ICU reports the full length needed, so the second attempt gets that size
        // plus one byte for a terminator. A second overflow leaves the loop and returns the text
        // unchanged.
        if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
            out.assign(size_t(length) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status) || length < 0)
            break;
        out.resize(size_t(length));
        return out;
    }
    return std::string(text);
}

} // namespace

std::string to_upper(std::string_view text)
{
    return map_case(text, ucasemap_utf8ToUpper);
}

std::string to_lower(std::string_view text)
{
    return map_case(text, ucasemap_utf8ToLower);
}

std::string_view language_of(std::string_view text)
{
    // The first Cyrillic character decides, so mixed text counts as "ru"; empty text gives "en".
    for (size_t pos = 0; pos < text.size();) {
        const CodePoint c = decode_at(text, pos);
        if (c.value >= 0x0400 && c.value <= 0x04FF)
            return "ru";
        pos += c.length;
    }
    return "en";
}

} // namespace murmela::polish
