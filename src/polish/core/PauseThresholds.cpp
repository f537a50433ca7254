/*
 * Supplies the two pause thresholds from environment variables, each passed through a strict
 * decimal parser and then kept for the rest of the process. A value that is unset, malformed, too
 * large or below 1 gives way to the default.
 */
#include <cstdlib>
#include <limits>

#include "polish/core/Pause.h"
#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

std::optional<int64_t> parse_int64(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value still fits.
    int64_t value = 0;
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. If the minimum were -128,
        // digit 8 would allow a value down to -12 (giving -128), but digit 9 only down to -11.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so negating it would overflow.
        if (value == min)
            return std::nullopt;
        value = -value;
    }
    return value;
}

int64_t read_threshold(const char *name, int64_t fallback)
{
    const char *value = std::getenv(name);
    return parse_pause_threshold(value ? std::optional<std::string_view>(value) : std::nullopt, fallback);
}

} // namespace

int64_t parse_pause_threshold(std::optional<std::string_view> value, int64_t fallback)
{
    if (!value || !is_valid_utf8(*value))
        return fallback;
    const std::optional<int64_t> parsed = parse_int64(trim(*value));
    return parsed && *parsed >= 1 ? *parsed : fallback;
}

int64_t pause_sentence_threshold_ms()
{
    static const int64_t threshold = read_threshold("POLISH_PAUSE_SENTENCE_MS", 800);
    return threshold;
}

int64_t pause_comma_threshold_ms()
{
    static const int64_t threshold = read_threshold("POLISH_PAUSE_COMMA_MS", 450);
    return threshold;
}

} // namespace murmela::polish
