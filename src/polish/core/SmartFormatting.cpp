#include "polish/core/SmartFormatting.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "polish/core/Pattern.h"
#include "polish/core/PhraseFilter.h"
#include "polish/core/Rules.h"
#include "polish/core/Text.h"
#include "polish/core/WordContext.h"

namespace murmela::polish {

namespace {

constexpr auto kShared = Pattern::Use::Shared;

struct SpokenMark
{
    std::string_view phrase;
    std::string_view mark;
};

// A longer phrase that contains a shorter one comes first.
constexpr std::array<SpokenMark, 23> kSpokenMarks {{
    {"вопросительный знак", "?"},
    {"восклицательный знак", "!"},
    {"точка с запятой", ";"},
    {"question mark", "?"},
    {"exclamation mark", "!"},
    {"new paragraph", "\n\n"},
    {"full stop", "."},
    {"next line", "\n"},
    {"new line", "\n"},
    {"em dash", "—"},
    {"ellipsis", "…"},
    {"semicolon", ";"},
    {"многоточие", "…"},
    {"двоеточие", ":"},
    {"новая строка", "\n"},
    {"запятая", ","},
    {"точка", "."},
    {"тире", "—"},
    {"абзац", "\n\n"},
    {"colon", ":"},
    {"comma", ","},
    {"period", "."},
    {"dash", "—"},
}};

// A mark phrase right after one of these is a noun in the sentence ("the period", "a dash of
// salt", "эта точка"), not a dictated mark. Pronouns and English prepositions are left out: they
// also end clauses ("I called her period", "what is it for question mark").
constexpr std::string_view kNounLeadIns[] = {"a", "an", "the", "my", "your", "his", "its", "our", "their", "each",
    "every", "another", "в", "во", "на", "за", "до", "по", "о", "об", "про", "с", "со", "к", "у", "из", "от", "для",
    "без", "под", "над", "эта", "этот", "та", "тот", "каждая", "моя", "новая", "своя"};

// ...or right before one of these, which carry the noun on ("period of time", "точка зрения").
constexpr std::string_view kNounFollowers[]
    = {"of", "is", "was", "are", "were", "has", "had", "have", "will", "would", "can", "could", "should", "must",
        "might", "may", "does", "did", "зрения", "доступа", "отсчёта", "отсчета", "опоры", "входа", "выхода", "сбора",
        "сборки", "встречи", "роста", "кипения", "невозврата", "пересечения", "является", "была", "было"};

// An ordinal right before one of these is an ordinary word ("first of all", "the second time",
// "первое мая").
constexpr std::string_view kOrdinalFollowers[] = {"of", "time", "times", "place", "thing", "things", "one", "half",
    "hand", "day", "week", "month", "year", "floor", "class", "grade", "person", "name", "sight", "and", "or", "to",
    "in", "step", "round", "раз", "место", "время", "этаж", "день", "год", "класс", "блюдо", "половина", "и", "или",
    "января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября", "октября", "ноября",
    "декабря", "сорт", "курс", "номер"};

// An ordinal after one of these belongs to the sentence ("wait a second", "на второй этаж").
constexpr std::string_view kOrdinalLeadIns[] = {"a", "an", "the", "this", "that", "my", "your", "his", "her", "its",
    "our", "their", "every", "each", "one", "for", "in", "on", "at", "to", "of", "в", "во", "на", "за", "до", "по", "с",
    "со", "к", "у", "из", "от", "для", "мой", "моя", "наш", "этот", "эта", "это", "каждый", "каждое", "его"};

bool listed(std::span<const std::string_view> list, std::string_view word)
{
    if (word.empty())
        return false;
    const std::string lower = to_lower(word);
    return std::find(list.begin(), list.end(), lower) != list.end();
}

const std::vector<Pattern> &spoken_mark_patterns()
{
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> list;
        list.reserve(kSpokenMarks.size());
        for (const SpokenMark &row : kSpokenMarks)
            list.emplace_back("(?i)(?<![\\p{L}\\p{N}_])" + escape_literal(row.phrase) + "(?![\\p{L}\\p{N}_])", kShared);
        return list;
    }();
    return patterns;
}

bool ends_sentence(std::string_view mark)
{
    return mark == "." || mark == "?" || mark == "!";
}

// True where the phrase of row `row` at [start, end) is a noun in the sentence rather than a mark.
bool used_as_noun(std::string_view text, size_t start, size_t end, size_t row)
{
    const WordBefore before = word_before(text, start);
    if (before.kind == WordBefore::Kind::Word) {
        if (listed(kNounLeadIns, before.word))
            return true;
        // Still there as the tail of a longer phrase ("the em dash"), it was kept as a noun.
        const std::string longer = to_lower(before.word) + ' ' + std::string(kSpokenMarks[row].phrase);
        for (size_t k = 0; k < row; ++k) {
            if (kSpokenMarks[k].phrase == longer)
                return true;
        }
    }
    const WordAfter after = word_after(text, end, false);
    return after.possessive || listed(kNounFollowers, after.word);
}

// The next letter after `from`, past whitespace, upper-cased.
void capitalize_after(std::string &text, size_t from)
{
    size_t pos = from;
    while (pos < text.size()) {
        const CodePoint c = decode_at(text, pos);
        if (!is_white_space(c.value))
            break;
        pos += c.length;
    }
    if (pos >= text.size() || !is_letter(decode_at(text, pos).value))
        return;
    const size_t length = decode_at(text, pos).length;
    text.replace(pos, length, to_upper(std::string_view(text).substr(pos, length)));
}

// Every match of a phrase pattern whose delimiters are lookarounds, as the pattern with
// consuming delimiters would find them: the delimiter after one phrase cannot open the next
// ("comma comma" holds one match). The lookarounds let the scan skip ahead to a phrase's first
// letter. `replace` appends the replacement of the phrase at [start, end).
std::optional<std::string> replace_delimited(const Pattern &pattern, std::string_view text,
    const std::function<void(size_t start, size_t end, std::string &out)> &replace)
{
    size_t taken_until = 0;
    return pattern.try_replace_all(text, [&](const Match &match, std::string &out) {
        const size_t start = match.start();
        const size_t end = start + match.whole().size();
        if (start > 0 && start - decode_last(text.substr(0, start)).length < taken_until) {
            out += match.whole();
            return;
        }
        taken_until = end < text.size() ? end + decode_at(text, end).length : end;
        replace(start, end, out);
    });
}

std::string replace_spoken_marks(std::string text, const PhraseFilter &filter)
{
    // Replacing a phrase by its mark never makes another phrase appear, so the filter of the
    // original text stays valid for every row.
    for (size_t k = 0; k < kSpokenMarks.size(); ++k) {
        if (!filter.may_contain(kSpokenMarks[k].phrase))
            continue;
        const SpokenMark &row = kSpokenMarks[k];
        std::vector<size_t> sentence_ends; // offsets in the new text just after a full stop or ?/!
        const std::string_view subject = text;
        std::optional<std::string> replaced
            = replace_delimited(spoken_mark_patterns()[k], subject, [&](size_t start, size_t end, std::string &out) {
                  if (used_as_noun(subject, start, end, k)) {
                      out += subject.substr(start, end - start);
                      return;
                  }
                  out += row.mark;
                  if (ends_sentence(row.mark))
                      sentence_ends.push_back(out.size());
              });
        if (!replaced)
            continue;
        text = std::move(*replaced);
        for (auto it = sentence_ends.rbegin(); it != sentence_ends.rend(); ++it)
            capitalize_after(text, *it);
    }
    return text;
}

const Pattern &space_before_mark()
{
    static const Pattern pattern(R"(\s+([,.;:!?…]))", kShared);
    return pattern;
}

const Pattern &mark_before_text()
{
    static const Pattern pattern(R"(([,.;:!?…])([^\s\n]))", kShared);
    return pattern;
}

const Pattern &spaces_around_dash()
{
    static const Pattern pattern(R"(\s*—\s*)", kShared);
    return pattern;
}

// A single space stays as it is, so only runs need replacing.
const Pattern &space_runs()
{
    static const Pattern pattern("  +", kShared);
    return pattern;
}

// Marks that close what the mark before them ends: "?!", "...", ".)" and '."' stay together.
bool closes_after_mark(char32_t c)
{
    return std::u32string_view(U",.;:!?…)]}\"'»”’").find(c) != std::u32string_view::npos;
}

// A mark followed directly by text gets a space, except between digits ("3.5", "10:30"), before
// another mark or a closing bracket, and inside addresses and file names ("example.com",
// "docs.qt.io/qt-6", "me@example.com", "notes.txt").
std::string space_after_marks(std::string_view text)
{
    return mark_before_text().replace_all(text, [text](const Match &match, std::string &out) {
        const std::string_view mark = match.group(1);
        const std::string_view next = match.group(2);
        const size_t at = match.start();
        const char32_t following = decode_at(next, 0).value;
        out += mark;
        const bool between_digits = at > 0 && is_digit(decode_last(text.substr(0, at)).value) && is_digit(following);
        if (!between_digits && !closes_after_mark(following) && !is_protected_at(text, at))
            out += ' ';
        out += next;
    });
}

bool has_mark(std::string_view text)
{
    return text.find_first_of(",.;:!?") != std::string_view::npos || text.find("…") != std::string_view::npos;
}

std::string apply_spoken_punctuation(std::string_view text, const PhraseFilter &filter)
{
    // Each clean-up runs only where its pattern could match at all.
    std::string result = replace_spoken_marks(std::string(text), filter);
    if (has_mark(result)) {
        result = space_before_mark().replace_all(result, "$1");
        result = space_after_marks(result);
    }
    if (result.find("—") != std::string::npos)
        result = spaces_around_dash().replace_all(result, literal(" — "));
    if (result.find("  ") != std::string::npos)
        result = space_runs().replace_all(result, literal(" "));
    return std::string(line_trim(result));
}

const Pattern &russian_ordinal_words()
{
    static const Pattern pattern(
        R"((?i)(?<![\p{L}\p{N}_])(?:первое|второе|третье|четвертое|пятое|первый|второй|третий)(?![\p{L}\p{N}_]))",
        kShared);
    return pattern;
}

const Pattern &russian_ordinal_adverbs()
{
    static const Pattern pattern(R"((?i)(?<![\p{L}\p{N}_-])(?:во-первых|во-вторых|во-третьих|во-четвёртых|)"
                                 R"(во-четвертых|во-пятых)(?![\p{L}\p{N}_]))",
        kShared);
    return pattern;
}

const Pattern &english_ordinal_words()
{
    static const Pattern pattern(R"((?i)\b(?:first|second|third|fourth|fifth)\b)", kShared);
    return pattern;
}

bool may_hold_any(const PhraseFilter &filter, std::initializer_list<std::string_view> words)
{
    return std::any_of(
        words.begin(), words.end(), [&filter](std::string_view word) { return filter.may_contain(word); });
}

int ordinal_number(std::string_view lower_key)
{
    static constexpr std::array<std::array<std::string_view, 4>, 5> kKeys {{
        {"первое", "первый", "во-первых", "first"},
        {"второе", "второй", "во-вторых", "second"},
        {"третье", "третий", "во-третьих", "third"},
        {"четвертое", "во-четвёртых", "во-четвертых", "fourth"},
        {"пятое", "во-пятых", "fifth", ""},
    }};
    for (size_t label = 0; label < kKeys.size(); ++label) {
        if (std::find(kKeys[label].begin(), kKeys[label].end(), lower_key) != kKeys[label].end())
            return int(label) + 1;
    }
    return 1;
}

struct Ordinal
{
    size_t start;
    size_t end;
    int number;
};

void add_ordinal(std::string_view text, size_t start, size_t end, std::vector<Ordinal> &found)
{
    found.push_back({start, end, ordinal_number(to_lower(text.substr(start, end - start)))});
}

void collect_russian_ordinals(const Pattern &pattern, std::string_view text, std::vector<Ordinal> &found)
{
    replace_delimited(
        pattern, text, [&](size_t start, size_t end, std::string &) { add_ordinal(text, start, end, found); });
}

// An ordinal is a list label where it opens the text or a clause ("first we plan"), or where it
// goes on a list already begun ("... second we build"); either way a list item must follow it.
std::string number_ordinals(std::string_view text, const PhraseFilter &filter)
{
    std::vector<Ordinal> found;
    // Every Russian ordinal above holds one of these stems.
    if (may_hold_any(filter, {"перв", "втор", "трет", "четв", "пят"})) {
        collect_russian_ordinals(russian_ordinal_words(), text, found);
        collect_russian_ordinals(russian_ordinal_adverbs(), text, found);
    }
    if (may_hold_any(filter, {"first", "second", "third", "fourth", "fifth"}))
        english_ordinal_words().try_replace_all(text, [&](const Match &match, std::string &) {
            add_ordinal(text, match.start(), match.start() + match.whole().size(), found);
        });
    if (found.empty())
        return std::string(text);
    std::sort(found.begin(), found.end(), [](const Ordinal &a, const Ordinal &b) { return a.start < b.start; });

    std::string result;
    size_t copied = 0;
    int last_label = 0;
    for (const Ordinal &ordinal : found) {
        const WordAfter after = word_after(text, ordinal.end, true);
        if (after.word.empty() || listed(kOrdinalFollowers, after.word))
            continue;
        const WordBefore before = word_before(text, ordinal.start);
        const bool opens_clause = before.kind == WordBefore::Kind::ClauseStart;
        const bool continues_list = ordinal.number == last_label + 1 && ordinal.number > 1
            && !(before.kind == WordBefore::Kind::Word && listed(kOrdinalLeadIns, before.word));
        if (!opens_clause && !continues_list)
            continue;
        result += text.substr(copied, ordinal.start - copied);
        result += std::to_string(ordinal.number);
        result += '.';
        copied = ordinal.end;
        last_label = ordinal.number;
    }
    result += text.substr(copied);
    return result;
}

} // namespace

std::string apply_smart_formatting(std::string_view text)
{
    // Marks replace phrases and never words, so one filter serves both passes.
    const PhraseFilter filter(text);
    const std::string punctuated = apply_spoken_punctuation(text, filter);
    return collapse_spaces_preserve_newlines(number_ordinals(punctuated, filter));
}

} // namespace murmela::polish
