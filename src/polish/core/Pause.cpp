/*
 * Turns the silences between timed segments into commas and full stops. It first checks that the
 * text still holds the same words as the segments, then finds the segments in turn to record where
 * each gap falls, and last inserts the marks from back to front. If the words differ or a segment
 * cannot be found as written, the trimmed text comes back without new marks.
 */
#include "polish/core/Pause.h"

#include <limits>
#include <string_view>

#include <unicode/uchar.h>

#include "polish/core/Rules.h"
#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

// Offsets are bytes in the trimmed text, taken before any mark is inserted.
struct Boundary
{
    size_t end; // just after the earlier segment's words
    size_t next; // the first character of the next segment's words
    int64_t gap;
};

bool is_mark(char32_t c)
{
    return c == U'!' || c == U',' || c == U'.' || c == U':' || c == U';' || c == U'?' || c == U'—' || c == U'…';
}

// Lower-cased letters and numbers only: two texts with the same key hold the same words.
std::string key_of(std::string_view text)
{
    const std::string lower = to_lower(text);
    std::string key;
    key.reserve(lower.size());
    for (size_t pos = 0; pos < lower.size();) {
        const CodePoint c = decode_at(lower, pos);
        const auto value = UChar32(c.value);
        if (u_hasBinaryProperty(value, UCHAR_ALPHABETIC)
            || u_getIntPropertyValue(value, UCHAR_NUMERIC_TYPE) != U_NT_NONE)
            key.append(lower, pos, c.length);
        pos += c.length;
    }
    return key;
}

// The silence between two segments; an overlap counts as none.
int64_t gap_between(const PauseSegment &earlier, const PauseSegment &later)
{
    int64_t gap = 0;
    // The times are unchecked, so the difference may not fit: a later start then counts as the
    // longest gap, an earlier one as none.
    if (__builtin_sub_overflow(later.start_ms, earlier.end_ms, &gap))
        return later.start_ms > earlier.end_ms ? std::numeric_limits<int64_t>::max() : 0;
    return gap < 0 ? 0 : gap;
}

size_t skip_white_space(std::string_view text, size_t pos)
{
    while (pos < text.size()) {
        const CodePoint c = decode_at(text, pos);
        if (!is_white_space(c.value))
            break;
        pos += c.length;
    }
    return pos;
}

char32_t last_before(std::string_view text, size_t pos)
{
    while (pos > 0) {
        const CodePoint c = decode_last(text.substr(0, pos));
        if (!is_white_space(c.value))
            return c.value;
        pos -= c.length;
    }
    return 0;
}

} // namespace

std::string apply_pause_punctuation(std::string_view text, const std::vector<PauseSegment> &segments)
{
    const std::string_view trimmed = trim(text);
    if (segments.size() < 2 || trimmed.empty())
        return std::string(trimmed);

    std::vector<PauseSegment> prepared;
    std::string joined;
    for (const PauseSegment &segment : segments) {
        const std::string_view words = trim(segment.text);
        if (words.empty())
            continue;
        prepared.push_back({std::string(words), segment.start_ms, segment.end_ms});
        if (!joined.empty())
            joined += ' ';
        joined += words;
    }
    // Case, spacing and punctuation may differ, since "Hello, world" and "hello world" share one
    // key, but a changed or removed word stops the step here.
    if (prepared.size() < 2 || key_of(trimmed) != key_of(joined))
        return std::string(trimmed);

    std::vector<Boundary> boundaries;
    size_t cursor = 0;
    for (size_t i = 0; i + 1 < prepared.size(); ++i) {
        if (cursor >= trimmed.size())
            return std::string(trimmed);
        // Searching from the cursor keeps equal segments apart: in "no no yes" the second "no" is
        // found at 3, not at 0.
        const size_t found = trimmed.find(prepared[i].text, cursor);
        if (found == std::string_view::npos)
            return std::string(trimmed);
        const size_t end = found + prepared[i].text.size();
        cursor = skip_white_space(trimmed, end);
        boundaries.push_back({end, cursor, gap_between(prepared[i], prepared[i + 1])});
    }

    std::string result(trimmed);
    for (auto it = boundaries.rbegin(); it != boundaries.rend(); ++it) {
        if (it->next == 0 || it->next >= result.size())
            continue;
        const char *mark = nullptr;
        // The longer pause is tested first, as a gap of 900 would pass both default thresholds.
        if (it->gap >= pause_sentence_threshold_ms())
            mark = ".";
        else if (it->gap >= pause_comma_threshold_ms())
            mark = ",";
        else
            continue;
        // A mark on either side of the gap, even across white space, wins over the pause.
        if (is_mark(last_before(result, it->next)))
            continue;
        const size_t after = skip_white_space(result, it->next);
        if (after < result.size() && is_mark(decode_at(result, after).value))
            continue;
        // A new sentence starts with a capital. Only text after `end` changes, so the boundaries
        // still to be handled keep their offsets.
        if (mark[0] == '.') {
            const size_t length = decode_at(result, it->next).length;
            result.replace(it->next, length, to_upper(std::string_view(result).substr(it->next, length)));
        }
        // In "go home we eat" with a 900 ms gap after "home", end is 7 and next is 8. The "w" is
        // raised first, then ". " goes in at 7 before the old space, which leaves two spaces to
        // collapse at the end.
        result.insert(it->end, std::string(mark) + ' ');
    }
    return collapse_spaces_preserve_newlines(result);
}

} // namespace murmela::polish
