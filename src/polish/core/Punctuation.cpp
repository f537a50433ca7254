#include "polish/core/Punctuation.h"

#include <vector>

#include "polish/core/Pattern.h"
#include "polish/core/Rules.h"
#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

constexpr auto kShared = Pattern::Use::Shared;

// Russian rules 1 to 3, applied before the check that guards rule 4.
const std::vector<Rule> &russian_leading_rules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> list;
        list.push_back({Pattern(R"((?i)(знаю|думаю|думает|думал|думала|считаю|считает|понимаю|понимает|вижу|видит|)"
                                R"(слышу|слышит|кажется|надеюсь|надеется|боюсь|боится|уверен|уверена|полагаю|)"
                                R"(предполагаю|помню|помнит|решил|решила|хотел|хотела|сказать|скажи|скажу|скажет|)"
                                R"(говорит|говорил|говорила|ответил|ответила|уверяю)\s+что)",
                                kShared),
                        "$1, что"});
        list.push_back({Pattern(R"((?i)([а-яё]{2,})\s+(потому что|потому как|так как|поскольку|)"
                                R"(несмотря на то что|в то время как|перед тем как|чтобы|с тем чтобы|если|когда|)"
                                R"(хотя|пока)\s+)",
                                kShared),
                        "$1, $2 "});
        list.push_back({Pattern(R"((?i)^(привет|здравствуй|здравствуйте|добрый день|доброе утро|добрый вечер|)"
                                R"(спасибо|извини|извините)\s+(я))",
                                kShared),
                        "$1, $2"});
        return list;
    }();
    return rules;
}

const Rule &russian_i_intend_rule()
{
    static const Rule rule{Pattern(R"((?i)([а-яё]{3,})\s+(я\s+(?:хотел|хотела|думаю|считаю|знаю|понимаю|уверен|)"
                                   R"(уверена|могу|должен|должна)))",
                                   kShared),
                           "$1, $2"};
    return rule;
}

const std::vector<Rule> &russian_introductory_rules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> list;
        list.push_back({Pattern(R"((?i)^(конечно|кстати|например|видимо|возможно|пожалуй|значит|итак|однако|)"
                                R"(впрочем|наверное|вероятно|безусловно|судя по всему)(\s+))",
                                kShared),
                        "$1,$2"});
        list.push_back({Pattern(R"((?i)(\s)(конечно|кстати|например|видимо|возможно|пожалуй|однако|впрочем|)"
                                R"(наверное|вероятно)(\s))",
                                kShared),
                        "$1$2,$3"});
        return list;
    }();
    return rules;
}

// English puts no comma before "that", so only the greeting and conjunction rules remain.
const std::vector<Rule> &english_rules()
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> list;
        list.push_back({Pattern(R"((?i)^(hi|hello|hey|thanks|thank you|sorry)\s+(I))", kShared), "$1, $2"});
        list.push_back({Pattern(R"((?i)\b([a-z]{3,})\s+(and|but|so)\s+(I|we|you|they|he|she)\b)", kShared),
                        "$1, $2 $3"});
        return list;
    }();
    return rules;
}

const Pattern &word_check()
{
    static const Pattern pattern("[a-zA-Zа-яА-ЯёЁ]{2,}", kShared);
    return pattern;
}

const Pattern &english_question_start()
{
    static const Pattern pattern(
        R"((?i)^(who|what|where|when|why|how|which|is|are|do|does|did|can|could|would|will)\b)", kShared);
    return pattern;
}

const Pattern &english_tag_question()
{
    static const Pattern pattern(R"((?i)\b(isn't it|aren't you|don't you|doesn't it|won't you|right|correct)\s*$)",
                                 kShared);
    return pattern;
}

const Pattern &russian_question_start()
{
    static const Pattern pattern(R"((?i)^(кто|что|где|когда|почему|зачем|как|какой|какая|какое|какие|куда|откуда|)"
                                 R"(сколько|разве|неужели)\b)",
                                 kShared);
    return pattern;
}

const Pattern &russian_question_particle()
{
    static const Pattern pattern(R"((?i)\b\w+\s+ли\b)", kShared);
    return pattern;
}

bool ends_sentence(std::string_view text)
{
    if (text.empty())
        return false;
    const char last = text.back();
    return last == '.' || last == '!' || last == '?' || text.ends_with("…");
}

// A comma the speech engine left at the very end gives way to the final mark: "Dear team,"
// must not become "Dear team,.".
std::string_view drop_trailing_commas(std::string_view text)
{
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
        result = apply_rules(std::move(result), russian_leading_rules());
        if (result.find(", я ") == std::string::npos && result.find(", я,") == std::string::npos)
            result = russian_i_intend_rule().pattern.replace_all(result, russian_i_intend_rule().templ);
        result = apply_rules(std::move(result), russian_introductory_rules());
        result = ensure_sentence_ending(result, true);
    } else {
        result = apply_rules(std::move(result), english_rules());
        result = ensure_sentence_ending(result, false);
    }
    return continuing ? result : capitalize_first(result);
}

std::string ensure_sentence_ending(std::string_view text, bool is_russian)
{
    std::string_view trimmed = line_trim(text);
    if (trimmed.empty() || !word_check().search(trimmed))
        return std::string(trimmed);
    if (ends_sentence(trimmed))
        return std::string(trimmed);
    trimmed = drop_trailing_commas(trimmed);
    if (ends_sentence(trimmed))
        return std::string(trimmed);
    const bool question = is_russian
                              ? russian_question_start().search(trimmed) || russian_question_particle().search(trimmed)
                              : english_question_start().search(trimmed) || english_tag_question().search(trimmed);
    return std::string(trimmed) + (question ? "?" : ".");
}

} // namespace murmela::polish
