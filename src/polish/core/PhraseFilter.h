#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace murmela::polish {

// A quick test, before a costlier pattern runs, that a phrase can occur in a text at all when
// letter case is ignored. It folds Latin and Cyrillic letters; a text holding one of the few other
// characters that fold to those letters (such as the Kelvin sign) passes every test.
class PhraseFilter final
{
public:
    explicit PhraseFilter(std::string_view text);

    // False only when no case variant of `phrase` occurs in the text.
    bool may_contain(std::string_view phrase) const;
    // False only when no case variant of `phrase` follows a comma and optional whitespace.
    bool may_follow_comma(std::string_view phrase) const;

private:
    // The folded phrase, or nullopt when the folding cannot tell.
    std::optional<std::string> folded(std::string_view phrase) const;

    std::string m_folded;
    bool m_exact = true;
};

} // namespace murmela::polish
