#include "polish/core/Correction.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "polish/core/Pattern.h"
#include "polish/core/PhraseFilter.h"
#include "polish/core/Text.h"
#include "polish/core/WordContext.h"

namespace murmela::polish {

namespace {

constexpr int kPassLimit = 8;

// "no", "нет" and "лучше" are everyday words ("I have no idea", "так лучше"), so they mark a
// correction only right after a comma ("five, no six").
const Pattern &correction_trigger()
{
    static const Pattern pattern(
        R"((?i)(?:,\s*|\s+)(?:actually|wait(?:\s+no)?|no,\s*wait|i mean|or rather|scratch that|let me rephrase|)"
        R"(better yet|make it|let's make it|на самом деле|то есть|подожди|стоп)\s+|,\s*(?:no|нет|лучше)\s+)",
        Pattern::Use::Shared);
    return pattern;
}

// Searched in this order; the first one that occurs at all is used.
constexpr std::array<std::string_view, 7> kAnchors {"at", "on", "for", "in", "to", "в", "на"};

struct Span
{
    size_t start;
    size_t end;
};

// The pattern can only match where one of these words occurs; most dictations hold none.
bool may_hold_marker(std::string_view text)
{
    static constexpr std::string_view kWords[] = {"actually", "wait", "i mean", "or rather", "scratch that",
        "let me rephrase", "better yet", "make it", "на самом деле", "то есть", "подожди", "стоп"};
    static constexpr std::string_view kAfterComma[] = {"no", "нет", "лучше"};
    const PhraseFilter filter(text);
    return std::any_of(
               std::begin(kWords), std::end(kWords), [&](std::string_view word) { return filter.may_contain(word); })
        || std::any_of(std::begin(kAfterComma), std::end(kAfterComma),
            [&](std::string_view word) { return filter.may_follow_comma(word); });
}

std::optional<Span> last_marker(std::string_view text)
{
    std::optional<Span> last;
    correction_trigger().try_replace_all(text, [&last](const Match &match, std::string &out) {
        last = Span {match.start(), match.start() + match.whole().size()};
        out += match.whole();
    });
    return last;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Offset of the space before the last " anchor " in the text, compared without regard to case.
std::optional<size_t> last_anchor(std::string_view text, std::string_view anchor)
{
    for (size_t space = text.rfind(' '); space != std::string_view::npos && space > 0;
         space = text.rfind(' ', space - 1)) {
        const size_t word = space + 1;
        if (word + anchor.size() < text.size() && text[word + anchor.size()] == ' '
            && to_lower(text.substr(word, anchor.size())) == anchor)
            return space;
    }
    return std::nullopt;
}

// The text once `correction` has replaced what it takes back in `earlier`.
std::string resolve_one(std::string_view earlier, std::string_view correction)
{
    for (const std::string_view anchor : kAnchors) {
        const std::optional<size_t> space = last_anchor(earlier, anchor);
        if (!space)
            continue;
        const size_t word = *space + 1;
        if (correction.size() >= anchor.size()
            && ascii_equal_ignoring_case(correction.substr(0, anchor.size()), anchor)) {
            const std::string_view rest = correction.substr(anchor.size());
            // A longer word ("inside" after "in") is never split: it replaces the anchor word whole.
            if (!rest.empty() && is_word_character(decode_at(rest, 0).value))
                return std::string(earlier.substr(0, word)) + std::string(correction);
            correction = trim(rest);
        }
        return std::string(earlier.substr(0, word + anchor.size() + 1)) + std::string(correction);
    }
    if (const size_t comma = earlier.rfind(','); comma != std::string_view::npos)
        return std::string(trim(earlier.substr(0, comma))) + ' ' + std::string(correction);
    if (const size_t space = earlier.rfind(' '); space != std::string_view::npos)
        return std::string(earlier.substr(0, space + 1)) + std::string(correction);
    return std::string(correction);
}

// Where the last sentence of `text` begins: after its last stop that a capital follows (a stop
// inside "p.m." or before a small word ends nothing). A correction takes back words of its own
// sentence only: one heard in a long dictation never reaches back over the sentences before it.
size_t last_sentence_start(std::string_view text)
{
    size_t start = 0;
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != '.' && text[at] != '!' && text[at] != '?')
            continue;
        size_t next = at + 1;
        while (next < text.size() && is_white_space(decode_at(text, next).value))
            next += decode_at(text, next).length;
        if (next == at + 1 || next >= text.size())
            continue;
        const CodePoint first = decode_at(text, next);
        const std::string_view letter = text.substr(next, first.length);
        if (is_word_character(first.value) && to_lower(letter) != letter)
            start = next;
    }
    return start;
}

// Words that open a clause of their own after "I mean".
constexpr std::string_view kClauseOpeners[] = {"i", "i'm", "it", "it's", "this", "that", "that's", "we", "we're", "you",
    "you're", "they", "they're", "he", "he's", "she", "she's", "there", "there's", "the", "a", "an", "what", "if", "so",
    "well", "yes", "really", "honestly", "seriously", "like", "not"};

} // namespace

bool is_correction_marker(std::string_view text, size_t start, size_t end)
{
    size_t pos = start;
    while (pos > 0 && is_white_space(decode_last(text.substr(0, pos)).value))
        pos -= decode_last(text.substr(0, pos)).length;
    if (pos == 0 || text[pos - 1] != ',')
        return false;
    const std::string_view next = word_after(text, end, false).word;
    if (next.empty())
        return false;
    const std::string lower = to_lower(next);
    return std::find(std::begin(kClauseOpeners), std::end(kClauseOpeners), lower) == std::end(kClauseOpeners);
}

std::string resolve_self_corrections(std::string_view text)
{
    std::string current(trim(text));
    for (int pass = 0; pass < kPassLimit && may_hold_marker(current); ++pass) {
        const std::optional<Span> marker = last_marker(current);
        if (!marker)
            break;
        const std::string_view view = current;
        const std::string_view before = trim(view.substr(0, marker->start));
        // The marker's own capital says a sentence ended before it.
        const size_t sentence = std::min(last_sentence_start(view.substr(0, marker->end)), before.size());
        const std::string_view kept = trim(before.substr(0, sentence));
        const std::string_view earlier = trim(before.substr(sentence));
        const std::string_view correction = trim(view.substr(marker->end));
        if (correction.empty())
            break;
        std::string resolved = earlier.empty() ? std::string(correction) : resolve_one(earlier, correction);
        // A marker that opened a sentence leaves the sentence to the correction, capital and all.
        if (earlier.empty() && !kept.empty()) {
            const size_t length = decode_at(resolved, 0).length;
            resolved = to_upper(std::string_view(resolved).substr(0, length)) + resolved.substr(length);
        }
        current = kept.empty() ? std::move(resolved) : std::string(kept) + ' ' + resolved;
    }
    return std::string(trim(current));
}

} // namespace murmela::polish
