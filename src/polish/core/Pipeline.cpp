/*
 * Sends one raw transcript through the rules in a fixed order, each step working on the string the
 * one before returned. Pause marks need at least two segments and go in before the general
 * punctuation, which also sees the text before the insertion point.
 */
#include "polish/core/Pipeline.h"

#include "polish/core/Correction.h"
#include "polish/core/Pause.h"
#include "polish/core/Punctuation.h"
#include "polish/core/Rules.h"
#include "polish/core/SmartFormatting.h"
#include "polish/core/Spellcheck.h"
#include "polish/core/Text.h"

namespace murmela::polish {

bool continues_sentence(std::string_view before_text)
{
    const std::string_view trimmed = trim(before_text);
    // Nothing before the insertion point means that a new sentence starts.
    if (trimmed.empty())
        return false;
    const char32_t last = decode_last(trimmed).value;
    return last != U'.' && last != U'!' && last != U'?' && last != U':';
}

std::string local_polish_with_snippets_and_segments(std::string_view text, const std::vector<std::string> &dictionary,
    const std::vector<Snippet> &snippets, std::string_view before_text, const std::vector<PauseSegment> &segments)
{
    const std::string_view trimmed = trim(text);
    if (trimmed.empty())
        return {};
    std::string result = apply_snippets(trimmed, snippets);
    result = apply_dictionary(result, dictionary);
    result = remove_fillers(result);
    result = resolve_self_corrections(result);
    result = apply_smart_formatting(result);
    if (segments.size() >= 2)
        result = apply_pause_punctuation(result, segments);
    // Kept as a separate string, taken before punctuation, because result is reassigned before the
    // spell fixes need the language.
    const std::string language(language_of(result));
    result = apply_punctuation(result, continues_sentence(before_text));
    return apply_spell_fixes(result, language);
}

} // namespace murmela::polish
