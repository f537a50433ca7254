/*
 * Turns borrowed C strings and arrays into C++ values, runs the polish pipeline on them once and
 * returns the result as a heap string. Unusable raw text gives null, while an unusable list item
 * is only left out. The caller owns the returned string and gives it back through
 * murmela_string_free(), which keeps malloc and free in the same library.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "polish/murmela_core.h"
#include "polish/core/Pipeline.h"
#include "polish/core/Text.h"

// These sizes hold with 8-byte pointers only; a 32-bit build stops here.
static_assert(sizeof(MurmelaSnippet) == 16, "MurmelaSnippet is two pointers");
static_assert(sizeof(MurmelaPauseSegment) == 24, "MurmelaPauseSegment is two int64 and a pointer");
static_assert(offsetof(MurmelaPauseSegment, text) == 16);

using namespace murmela::polish;

namespace {

// A C string that is valid UTF-8, or nullopt.
std::optional<std::string_view> checked(const char *text)
{
    // The view borrows the caller's memory, which must stay unchanged until the call ends.
    if (!text)
        return std::nullopt;
    const std::string_view view(text);
    if (!is_valid_utf8(view))
        return std::nullopt;
    return view;
}

char *polish(const char *raw, const char *before_text, const char *const *dictionary, size_t dictionary_count,
    const MurmelaSnippet *snippets, size_t snippet_count, const MurmelaPauseSegment *segments, size_t segment_count)
{
    const std::optional<std::string_view> text = checked(raw);
    if (!text)
        return nullptr;
    // Bad before-text counts as none instead of failing the call.
    const std::string_view before = checked(before_text).value_or(std::string_view());

    std::vector<std::string> terms;
    // A null array is skipped whatever its count says.
    if (dictionary) {
        for (size_t i = 0; i < dictionary_count; ++i) {
            if (const auto term = checked(dictionary[i]))
                terms.emplace_back(*term);
        }
    }
    std::vector<Snippet> pairs;
    if (snippets) {
        for (size_t i = 0; i < snippet_count; ++i) {
            const auto trigger = checked(snippets[i].trigger);
            const auto expansion = checked(snippets[i].expansion);
            // A pair needs both halves: of three snippets, one with a null expansion, two remain.
            if (trigger && expansion)
                pairs.push_back({std::string(*trigger), std::string(*expansion)});
        }
    }
    std::vector<PauseSegment> pieces;
    if (segments) {
        for (size_t i = 0; i < segment_count; ++i) {
            if (const auto words = checked(segments[i].text))
                pieces.push_back({std::string(*words), segments[i].start_ms, segments[i].end_ms});
        }
    }

    const std::string result = local_polish_with_snippets_and_segments(*text, terms, pairs, before, pieces);
    // A C reader would stop at an inner NUL and lose the rest unnoticed, so such a result is
    // refused.
    if (result.find('\0') != std::string::npos)
        return nullptr;
    // One more byte for the terminator; an empty result is thus an allocated "", distinct from
    // null.
    char *copy = static_cast<char *>(std::malloc(result.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, result.c_str(), result.size() + 1);
    return copy;
}

} // namespace

extern "C" MURMELA_CORE_API char *murmela_polish(const char *raw, const char *before_text,
    const char *const *dictionary, size_t dictionary_count, const MurmelaSnippet *snippets, size_t snippet_count,
    const MurmelaPauseSegment *segments, size_t segment_count)
{
    // No exception may cross the C boundary; running out of memory is the only way to get one.
    try {
        return polish(raw, before_text, dictionary, dictionary_count, snippets, snippet_count, segments, segment_count);
    } catch (...) {
        return nullptr;
    }
}

extern "C" MURMELA_CORE_API void murmela_string_free(char *text)
{
    // Null is allowed, as free() ignores it.
    std::free(text);
}
