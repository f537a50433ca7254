#include "polish/core/Rules.h"

#include <algorithm>

#include "polish/core/Correction.h"
#include "polish/core/Pattern.h"
#include "polish/core/PhraseFilter.h"
#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

constexpr auto kShared = Pattern::Use::Shared;

// Compiled together on first use, then shared by every call and thread.
struct RulePatterns
{
    Pattern russian_fillers {R"((?i)(^|[\s,.!?;:])(э-э|э|мм|ну|короче|типа|как бы|в общем)([\s,.!?;:]|$))", kShared};
    // "like" is a verb far more often than a filler, so it is only dropped where it is set off:
    // at the start before a comma, or between commas.
    Pattern like_at_start {R"((?i)^like\s*,[,\s]*)", kShared};
    Pattern like_between_commas {R"((?i)\s*,\s*like\s*,[,\s]*)", kShared};
    Pattern english_fillers {R"((?i)\b(uh|um|er|ah|you know|i mean|sort of|kind of)\b[,\s]*)", kShared};
    Pattern spaces_and_tabs {"[ \\t]+", kShared};
    Pattern starts_with_word_character {R"(^\w)", kShared};
    Pattern ends_with_word_character {R"(\w$)", kShared};
};

const RulePatterns &patterns()
{
    static const RulePatterns shared;
    return shared;
}

// A trigger must not start or end inside a longer word: where its first or last character is a
// word character, the neighbouring character must not be one.
std::string whole_words_pattern(std::string_view trigger)
{
    std::string source = "(?i)";
    if (patterns().starts_with_word_character.search(trigger))
        source += "(?<!\\w)";
    source += escape_literal(trigger);
    if (patterns().ends_with_word_character.search(trigger))
        source += "(?!\\w)";
    return source;
}

} // namespace

std::string apply_snippets(std::string_view text, const std::vector<Snippet> &snippets)
{
    if (snippets.empty())
        return std::string(text);
    std::vector<const Snippet *> sorted;
    sorted.reserve(snippets.size());
    for (const Snippet &snippet : snippets)
        sorted.push_back(&snippet);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Snippet *a, const Snippet *b) { return a->trigger.size() > b->trigger.size(); });

    const std::string whole_text_key = to_lower(trim(text));
    const PhraseFilter filter(text);
    for (const Snippet *snippet : sorted) {
        const std::string_view trigger = trim(snippet->trigger);
        if (trigger.empty())
            continue;
        if (to_lower(trigger) == whole_text_key)
            return snippet->expansion;
        if (!filter.may_contain(trigger))
            continue;
        const Pattern pattern(whole_words_pattern(trigger));
        size_t matches = 0;
        std::optional<std::string> expanded = pattern.try_replace_all(text, literal(snippet->expansion), &matches);
        if (expanded && matches > 0)
            return std::move(*expanded);
    }
    return std::string(text);
}

std::string apply_dictionary(std::string_view text, const std::vector<std::string> &dictionary)
{
    std::string result(text);
    // A term only replaces case variants of itself, so the filter of the text as it came in holds
    // for every term.
    const PhraseFilter filter(text);
    for (const std::string &term : dictionary) {
        if (term.empty() || !filter.may_contain(term))
            continue;
        const std::string escaped = escape_literal(term);
        const bool phrase = term.find(' ') != std::string::npos;
        const Pattern pattern(phrase ? "(?i)" + escaped : "(?i)\\b" + escaped + "\\b");
        result = pattern.replace_all(result, literal(term));
    }
    return result;
}

namespace {

// The filler goes and its delimiters stay, except that a comma which set the filler off goes with
// it: "короче, он ушёл" must not start with a comma, nor "он, ну, ушёл" keep two.
void replace_russian_filler(const Match &match, std::string &out)
{
    const std::string_view before = match.group(1);
    const std::string_view after = match.group(3);
    if (after == ",") {
        out += before;
    } else if (before == ","
        && (after.empty() || after == "." || after == "!" || after == "?" || after == ";" || after == ":")) {
        out += after;
    } else {
        out += before;
        out += after;
    }
}

// Runs of spaces and tabs become one space. Most lines hold neither a run nor a tab, and
// for them the pattern would change nothing.
std::string collapse_spaces_and_tabs(std::string_view text)
{
    if (text.find("  ") == std::string_view::npos && text.find('\t') == std::string_view::npos)
        return std::string(text);
    return patterns().spaces_and_tabs.replace_all(text, " ");
}

} // namespace

std::string remove_fillers(std::string_view text)
{
    std::string result = patterns().russian_fillers.replace_all(text, replace_russian_filler);
    result = patterns().like_at_start.replace_all(result, "");
    result = patterns().like_between_commas.replace_all(result, " ");
    const std::string_view subject = result;
    result = patterns().english_fillers.replace_all(subject, [subject](const Match &match, std::string &out) {
        // "i mean" correcting the word before it is left for the correction step.
        const std::string_view filler = match.group(1);
        if (filler.size() == 6 && to_lower(filler) == "i mean"
            && is_correction_marker(subject, match.start(), match.start() + filler.size()))
            out += match.whole();
    });
    return collapse_spaces_and_tabs(line_trim(result));
}

std::string collapse_spaces(std::string_view line)
{
    return collapse_spaces_and_tabs(trim(line));
}

std::string collapse_spaces_preserve_newlines(std::string_view text)
{
    // A carriage return before a line feed needs no care: collapse_spaces trims it away.
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        const size_t feed = text.find('\n', start);
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        if (start > 0)
            result += '\n';
        result += collapse_spaces(text.substr(start, end - start));
        start = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    return result;
}

std::string capitalize_first(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos)
        return std::string(text);
    const size_t length = decode_at(text, first).length;
    std::string result(text.substr(0, first));
    result += to_upper(text.substr(first, length));
    result += text.substr(first + length);
    return result;
}

} // namespace murmela::polish
