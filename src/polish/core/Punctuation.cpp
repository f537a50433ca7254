/*
 * Adds commas by pattern, then a final mark, and a capital unless the text continues a sentence.
 * The language of the text picks either the Russian or the English rules, and both paths end in
 * the same choice between a question mark and a full stop. The patterns are built once and shared;
 * for Russian, a phrase filter first rules out several patterns whose key words do not occur. The
 * order of the Russian rules matters, since the fourth depends on commas set by those before it.
 */
#include "polish/core/Punctuation.h"

#include <algorithm>
#include <array>
#include <span>

#include "polish/core/Pattern.h"
#include "polish/core/PhraseFilter.h"
#include "polish/core/Rules.h"
#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

constexpr auto kShared = Pattern::Use::Shared;

// Compiled together on first use, then shared by every call and thread.
struct PunctuationPatterns
{
    // Russian rules 1 to 3, applied before the check that guards rule 4.
    std::array<Rule, 3> russian_leading {{
        {Pattern(R"((?i)(знаю|думаю|думает|думал|думала|считаю|считает|понимаю|понимает|вижу|видит|слышу|слышит|)"
                 R"(кажется|надеюсь|надеется|боюсь|боится|уверен|уверена|полагаю|предполагаю|помню|помнит|решил|)"
                 R"(решила|хотел|хотела|сказать|скажи|скажу|скажет|говорит|говорил|говорила|ответил|ответила|)"
                 R"(уверяю)\s+что)",
             kShared),
            "$1, что"},
        {Pattern(R"((?i)([а-яё]{2,})\s+(потому что|потому как|так как|поскольку|несмотря на то что|)"
                 R"(в то время как|перед тем как|чтобы|с тем чтобы|если|когда|хотя|пока)\s+)",
             kShared),
            "$1, $2 "},
        {Pattern(R"((?i)^(привет|здравствуй|здравствуйте|добрый день|доброе утро|добрый вечер|спасибо|извини|)"
                 R"(извините)\s+(я))",
             kShared),
            "$1, $2"},
    }};
    // Turns "сегодня я думаю" into "сегодня, я думаю". The word before must have three letters or
    // more, so "но я думаю" stays as it is.
    std::array<Rule, 1> russian_i_intend {{
        {Pattern(R"((?i)([а-яё]{3,})\s+(я\s+(?:хотел|хотела|думаю|считаю|знаю|понимаю|уверен|уверена|могу|)"
                 R"(должен|должна)))",
             kShared),
            "$1, $2"},
    }};
    // Both rules need white space right after the word, so one that already has its comma does not
    // get a second.
    std::array<Rule, 2> russian_introductory {{
        {Pattern(R"((?i)^(конечно|кстати|например|видимо|возможно|пожалуй|значит|итак|однако|впрочем|наверное|)"
                 R"(вероятно|безусловно|судя по всему)(\s+))",
             kShared),
            "$1,$2"},
        {Pattern(R"((?i)(\s)(конечно|кстати|например|видимо|возможно|пожалуй|однако|впрочем|наверное|)"
                 R"(вероятно)(\s))",
             kShared),
            "$1$2,$3"},
    }};
    // English puts no comma before "that", so only the greeting and conjunction rules remain.
    std::array<Rule, 2> english {{
        {Pattern(R"((?i)^(hi|hello|hey|thanks|thank you|sorry)\s+(I))", kShared), "$1, $2"},
        {Pattern(R"((?i)\b([a-z]{3,})\s+(and|but|so)\s+(I|we|you|they|he|she)\b)", kShared), "$1, $2 $3"},
    }};

    // A text without two such letters in a row, such as "7:30", gets no final mark.
    Pattern word_check {"[a-zA-Zа-яА-ЯёЁ]{2,}", kShared};
    Pattern english_question_start {
        R"((?i)^(who|what|where|when|why|how|which|is|are|do|does|did|can|could|would|will)\b)", kShared};
    Pattern english_tag_question {
        R"((?i)\b(isn't it|aren't you|don't you|doesn't it|won't you|right|correct)\s*$)", kShared};
    // The closing \b keeps "чтобы" from counting as "что".
    Pattern russian_question_start {R"((?i)^(кто|что|где|когда|почему|зачем|как|какой|какая|какое|какие|куда|)"
                                    R"(откуда|сколько|разве|неужели)\b)",
        kShared};
    Pattern russian_question_particle {R"((?i)\b\w+\s+ли\b)", kShared};
};

const PunctuationPatterns &patterns()
{
    // The language makes this initialization run once even when several threads arrive together;
    // afterwards the patterns are only read.
    static const PunctuationPatterns shared;
    return shared;
}

// Words without which a Russian rule cannot match; a rule whose words are all absent from the
// text is skipped without a scan.
constexpr std::string_view kThatWords[] = {"что"};
// Each alternative of the rule must contain one of these words, or the rule would be skipped
// wrongly. One entry may serve several: "потому" covers "потому что" and "потому как", and "чтобы"
// covers "с тем чтобы". The lists below follow the same principle.
constexpr std::string_view kConjunctions[] = {"потому", "так как", "поскольку", "несмотря на то что", "в то время как",
    "перед тем как", "чтобы", "если", "когда", "хотя", "пока"};
constexpr std::string_view kIntentVerbs[]
    = {"хотел", "думаю", "считаю", "знаю", "понимаю", "уверен", "могу", "должен", "должна"};
constexpr std::string_view kIntroductoryInside[]
    = {"конечно", "кстати", "например", "видимо", "возможно", "пожалуй", "однако", "впрочем", "наверное", "вероятно"};

bool holds_any(const PhraseFilter &filter, std::span<const std::string_view> words)
{
    // One possible hit is enough. The filter may say yes for an absent word, which costs a scan
    // but changes no result.
    return std::any_of(
        words.begin(), words.end(), [&filter](std::string_view word) { return filter.may_contain(word); });
}

bool ends_sentence(std::string_view text)
{
    if (text.empty())
        return false;
    const char last = text.back();
    // The ellipsis takes three bytes in UTF-8, so it is compared as a string and not through the
    // last char.
    return last == '.' || last == '!' || last == '?' || text.ends_with("…");
}

// A comma the speech engine left at the very end gives way to the final mark: "Dear team,"
// must not become "Dear team,.".
std::string_view drop_trailing_commas(std::string_view text)
{
    // Trimming after each removed comma lets the loop reach one that stood before a space, as in
    // "ok, ,".
    while (!text.empty() && text.back() == ',')
        text = line_trim(text.substr(0, text.size() - 1));
    return text;
}

} // namespace

std::string apply_punctuation(std::string_view text, bool continuing)
{
    std::string result(line_trim(text));
    if (result.empty())
        return result;
    if (language_of(result) == "ru") {
        // The rules only add commas and spaces, so the filter of the text before them holds for all.
        const PhraseFilter filter(result);
        const auto apply_if = [&](const Rule &rule, std::span<const std::string_view> words) {
            if (holds_any(filter, words))
                result = rule.pattern.replace_all(result, rule.templ);
        };
        const auto &rules = patterns();
        apply_if(rules.russian_leading[0], kThatWords);
        apply_if(rules.russian_leading[1], kConjunctions);
        // Applied without the filter, since "^" ties the pattern to the very start of the text.
        result = rules.russian_leading[2].pattern.replace_all(result, rules.russian_leading[2].templ);
        // The greeting rule may have just written such a comma: "привет я думаю" is now "привет, я
        // думаю". One occurrence anywhere holds the fourth rule back for the whole text.
        if (result.find(", я ") == std::string::npos && result.find(", я,") == std::string::npos)
            apply_if(rules.russian_i_intend[0], kIntentVerbs);
        result = rules.russian_introductory[0].pattern.replace_all(result, rules.russian_introductory[0].templ);
        apply_if(rules.russian_introductory[1], kIntroductoryInside);
        result = ensure_sentence_ending(result, true);
    } else {
        result = apply_rules(std::move(result), patterns().english);
        result = ensure_sentence_ending(result, false);
    }
    return continuing ? result : capitalize_first(result);
}

std::string ensure_sentence_ending(std::string_view text, bool is_russian)
{
    std::string_view trimmed = line_trim(text);
    if (trimmed.empty() || !patterns().word_check.search(trimmed))
        return std::string(trimmed);
    if (ends_sentence(trimmed))
        return std::string(trimmed);
    trimmed = drop_trailing_commas(trimmed);
    // Dropping commas can uncover a mark: "Really?," is now "Really?" and needs no other.
    if (ends_sentence(trimmed))
        return std::string(trimmed);
    // Tested after the commas are gone, because the tag pattern must reach the end: "you saw it,
    // right," counts as a question only once its last comma is dropped.
    const bool question = is_russian
        ? patterns().russian_question_start.search(trimmed) || patterns().russian_question_particle.search(trimmed)
        : patterns().english_question_start.search(trimmed) || patterns().english_tag_question.search(trimmed);
    return std::string(trimmed) + (question ? "?" : ".");
}

} // namespace murmela::polish
