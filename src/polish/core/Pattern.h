#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

// The one regular-expression layer of the polish library (PCRE2, UTF + UCP). Rules never call
// PCRE2 themselves: they compile a Pattern, then search or replace with it.
namespace murmela::polish {

// One match as a replacement sees it; groups are views into the searched text.
class Match final
{
public:
    Match(std::string_view subject, const size_t *offsets, size_t group_count);

    std::string_view whole() const { return group(0); }
    // The text of group `index`; empty when the group took no part in the match.
    std::string_view group(size_t index) const;
    size_t start() const { return m_offsets[0]; }

private:
    std::string_view m_subject;
    const size_t *m_offsets;
    size_t m_group_count;
};

// Appends the replacement of one match to `out`.
using Replacer = std::function<void(const Match &match, std::string &out)>;

// Inserts `text` as it stands: no group references, no escapes.
Replacer literal(std::string text);
// "$1" to "$9" insert that group (nothing when it did not take part); all else is literal.
Replacer template_of(std::string_view templ);

// Escapes a literal so that each of its characters matches itself inside a pattern.
std::string escape_literal(std::string_view literal);

class Pattern final
{
public:
    enum class Use { PerCall, Shared };

    // "^" and "$" mean the very start and end of the text. A Shared pattern is also compiled to
    // machine code, which repays itself only for patterns that live for the whole process.
    explicit Pattern(std::string_view source, Use use = Use::PerCall);
    ~Pattern();
    Pattern(Pattern &&other) noexcept;
    Pattern &operator=(Pattern &&other) = delete;
    Pattern(const Pattern &) = delete;
    Pattern &operator=(const Pattern &) = delete;

    // False when the source did not compile; such a pattern never matches or replaces.
    bool valid() const { return m_code != nullptr; }

    // True when the pattern matches somewhere; false on no match and on a failed match.
    bool search(std::string_view text) const;

    // Every non-overlapping match from left to right replaced; text between matches kept.
    // nullopt when the pattern is invalid or matching failed part way (a match limit).
    std::optional<std::string> try_replace_all(
        std::string_view text, const Replacer &replacer, size_t *match_count = nullptr) const;
    // As try_replace_all, but the text comes back unchanged when matching failed.
    std::string replace_all(std::string_view text, const Replacer &replacer) const;
    std::string replace_all(std::string_view text, std::string_view templ) const;

private:
    pcre2_real_code_8 *m_code = nullptr;
};

// A fixed pattern with its replacement template, applied as a replace all.
struct Rule
{
    Pattern pattern;
    std::string_view templ;
};

// Applies each rule in order to the output of the one before.
std::string apply_rules(std::string text, std::span<const Rule> rules);

} // namespace murmela::polish
