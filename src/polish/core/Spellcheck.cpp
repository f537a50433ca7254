#include "polish/core/Spellcheck.h"

#include "polish/core/Pattern.h"

namespace murmela::polish {

namespace {

const Pattern &alot()
{
    static const Pattern pattern(R"((?i)\balot\b)", Pattern::Use::Shared);
    return pattern;
}

// "Alot" opening a sentence keeps its capital: "A lot"; "ALOT" becomes "A LOT".
std::string a_lot_in_case_of(std::string_view word)
{
    const bool capital = word[0] == 'A';
    const bool all_capitals = word == "ALOT";
    return all_capitals ? "A LOT" : capital ? "A lot" : "a lot";
}

} // namespace

std::string apply_spell_fixes(std::string_view text, std::string_view language)
{
    // Russian has no fix: every split form the engines produce ("что бы", "так же", "то же",
    // "по этому") is also correct Russian ("что бы ни было", "то же самое", "по этому поводу").
    if (text.empty() || language == "ru")
        return std::string(text);
    return alot().replace_all(
        text, [](const Match &match, std::string &out) { out += a_lot_in_case_of(match.whole()); });
}

} // namespace murmela::polish
