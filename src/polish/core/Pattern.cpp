/*
 * Wraps PCRE2 so that callers can compile, search and replace without touching its API. A
 * replacement scan walks the text from left to right: each match goes as a Match to a Replacer,
 * which appends to the output, and the text between matches is copied as it stands. The match
 * context is kept per thread and the match data per call, so threads can share one compiled
 * pattern. A matching error discards the partial output, and the replace_all forms then give back
 * their input.
 */
#include "polish/core/Pattern.h"

#include <cctype>

// Must come before pcre2.h: it makes the unsuffixed names stand for the 8-bit library, which reads
// UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

// Limits that keep a pathological text from stalling a dictation; a rule that hits them leaves
// the text as it was.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
// Counted in KiB, so this is 16 MiB. The depth and heap limits bind the interpreter only; JIT code
// is held by the match limit and its own stack.
constexpr uint32_t kHeapLimitKiB = 16 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;

// PCRE2 contexts are not safe to share while matching, so each thread keeps its own.
class ThreadMatchContext final
{
public:
    ThreadMatchContext()
    {
        // If this fails, get() returns null and pcre2_match falls back to its built-in limits.
        m_context = pcre2_match_context_create(nullptr);
        if (!m_context)
            return;
        pcre2_set_match_limit(m_context, kMatchLimit);
        pcre2_set_depth_limit(m_context, kDepthLimit);
        pcre2_set_heap_limit(m_context, kHeapLimitKiB);
        m_stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
        if (m_stack)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~ThreadMatchContext()
    {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
    }
    ThreadMatchContext(const ThreadMatchContext &) = delete;
    ThreadMatchContext &operator=(const ThreadMatchContext &) = delete;

    pcre2_match_context *get() const { return m_context; }

private:
    pcre2_match_context *m_context = nullptr;
    pcre2_jit_stack *m_stack = nullptr;
};

pcre2_match_context *match_context()
{
    // Built on a thread's first match and destroyed when the thread ends, so the pointer must not
    // be passed to another thread.
    thread_local ThreadMatchContext context;
    return context.get();
}

class MatchData final
{
public:
    // Sized from the pattern, with one offset pair for the whole match and one per group. The
    // allocation can fail, so callers test get() before matching.
    explicit MatchData(const pcre2_code *code)
        : m_data(pcre2_match_data_create_from_pattern(code, nullptr))
    {
    }
    ~MatchData() { pcre2_match_data_free(m_data); }
    MatchData(const MatchData &) = delete;
    MatchData &operator=(const MatchData &) = delete;

    pcre2_match_data *get() const { return m_data; }

private:
    pcre2_match_data *m_data;
};

int run_match(const pcre2_code *code, std::string_view text, size_t start, uint32_t options, pcre2_match_data *data)
{
    // Returns the number of the highest group that took part plus one, or a negative code for no
    // match or an error.
    return pcre2_match(
        code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, options, data, match_context());
}

} // namespace

// Holds views and a pointer, not copies: the next match into the same match data overwrites the
// offsets, so a Replacer must copy whatever it wants to keep.
Match::Match(std::string_view subject, const size_t *offsets, size_t group_count)
    : m_subject(subject)
    , m_offsets(offsets)
    , m_group_count(group_count)
{
}

std::string_view Match::group(size_t index) const
{
    if (index >= m_group_count)
        return {};
    const size_t start = m_offsets[2 * index];
    const size_t end = m_offsets[2 * index + 1];
    // A group below the count can still be unset: when "(a)|(b)" matches "b", the count is 3 but
    // group 1 has no offsets.
    if (start == PCRE2_UNSET || end == PCRE2_UNSET || start > end || end > m_subject.size())
        return {};
    return m_subject.substr(start, end - start);
}

Replacer literal(std::string text)
{
    return [text = std::move(text)](const Match &, std::string &out) { out += text; };
}

Replacer template_of(std::string_view templ)
{
    // Split once into literal pieces and group numbers (-1 marks a literal piece).
    std::vector<std::pair<int, std::string>> pieces;
    std::string current;
    for (size_t i = 0; i < templ.size(); ++i) {
        // Only one digit is read: "$12" is group 1 and then a literal "2". "$0" and a final "$"
        // stay as text.
        if (templ[i] == '$' && i + 1 < templ.size() && templ[i + 1] >= '1' && templ[i + 1] <= '9') {
            if (!current.empty())
                pieces.emplace_back(-1, std::move(current));
            // A moved-from string has unspecified content, so it is emptied before reuse.
            current.clear();
            pieces.emplace_back(templ[i + 1] - '0', std::string());
            ++i;
        } else {
            current += templ[i];
        }
    }
    if (!current.empty())
        pieces.emplace_back(-1, std::move(current));
    return [pieces = std::move(pieces)](const Match &match, std::string &out) {
        for (const auto &[group, text] : pieces) {
            if (group < 0)
                out += text;
            else
                out += match.group(size_t(group));
        }
    };
}

std::string escape_literal(std::string_view literal)
{
    // A backslash before any ASCII character that is not a letter or digit makes it literal;
    // other characters (letters, digits, non-ASCII) already match themselves.
    std::string escaped;
    escaped.reserve(literal.size() * 2);
    for (const char c : literal) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte))
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

Pattern::Pattern(std::string_view source, Use use)
{
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    // UCP lets \w, \b and \s work on Cyrillic, and the ban on \C keeps a match from ending inside
    // a UTF-8 character.
    constexpr uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;
    m_code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error, &error_offset, nullptr);
    // Without machine code the interpreter still matches, so a JIT failure is no failure.
    if (m_code && use == Use::Shared)
        pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
}

Pattern::~Pattern()
{
    pcre2_code_free(m_code);
}

Pattern::Pattern(Pattern &&other) noexcept
    : m_code(other.m_code)
{
    // The moved-from pattern becomes invalid, so its destructor frees nothing.
    other.m_code = nullptr;
}

bool Pattern::search(std::string_view text) const
{
    if (!m_code)
        return false;
    MatchData data(m_code);
    return data.get() && run_match(m_code, text, 0, 0, data.get()) > 0;
}

std::optional<std::string> Pattern::try_replace_all(
    std::string_view text, const Replacer &replacer, size_t *match_count) const
{
    if (match_count)
        *match_count = 0;
    if (!m_code)
        return std::nullopt;
    MatchData data(m_code);
    if (!data.get())
        return std::nullopt;

    std::string out;
    size_t copied = 0; // text before this offset is already in `out`
    size_t search_from = 0;
    size_t count = 0;
    uint32_t options = 0;
    // The end offset itself is searched too, so that an empty text or a pattern such as "$" gets
    // its try.
    while (search_from <= text.size()) {
        const int rc = run_match(m_code, text, search_from, options, data.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc <= 0)
            return std::nullopt;
        options |= PCRE2_NO_UTF_CHECK; // the first call checked the whole text
        const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(data.get());
        const size_t start = offsets[0];
        const size_t end = offsets[1];
        // A \K inside a lookaround can report a start after the end or before text already copied;
        // the lengths below would then wrap around.
        if (start > end || end > text.size() || start < copied)
            return std::nullopt;
        out.append(text.substr(copied, start - copied));
        replacer(Match(text, offsets, size_t(rc)), out);
        ++count;
        copied = end;
        search_from = end;
        // Replacing "x*" by "-" in "ab" matches empty at 0, 1 and 2 and gives "-a-b-".
        if (start == end) {
            // An empty match: keep the next character and search after it, so the scan moves on.
            if (end >= text.size())
                break;
            // Steps over a whole character, because with the UTF check off a search must not start
            // inside one.
            const size_t length = decode_at(text, end).length;
            out.append(text.substr(end, length));
            copied = search_from = end + length;
        }
    }
    out.append(text.substr(copied));
    if (match_count)
        *match_count = count;
    return out;
}

std::string Pattern::replace_all(std::string_view text, const Replacer &replacer) const
{
    std::optional<std::string> replaced = try_replace_all(text, replacer);
    return replaced ? std::move(*replaced) : std::string(text);
}

std::string Pattern::replace_all(std::string_view text, std::string_view templ) const
{
    return replace_all(text, template_of(templ));
}

std::string apply_rules(std::string text, std::span<const Rule> rules)
{
    // A rule that fails passes its input on, and the rules after it still run.
    for (const Rule &rule : rules)
        text = rule.pattern.replace_all(text, rule.templ);
    return text;
}

} // namespace murmela::polish
