// libFuzzer target for murmela_polish. The input is cut at NUL bytes into C strings: the raw
// text, the before-text, then list entries chosen by their first byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "polish/murmela_core.h"
#include "polish/core/Text.h"

namespace {

std::vector<std::string> split_at_nul(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += char(data[i]);
    }
    return parts;
}

int64_t time_from(const std::string &part, size_t index)
{
    return index < part.size() ? int64_t(int8_t(part[index])) * 100 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<std::string> parts = split_at_nul(data, size);
    const std::string &raw = parts[0];
    // A before-text that starts with 0x01 stands for NULL.
    const char *before = parts.size() > 1 && (parts[1].empty() || parts[1][0] != '\x01') ? parts[1].c_str() : nullptr;

    std::vector<const char *> dictionary;
    std::vector<MurmelaSnippet> snippets;
    std::vector<MurmelaPauseSegment> segments;
    std::vector<std::string> pieces; // keeps split snippet strings alive
    pieces.reserve(parts.size() * 2);
    for (size_t i = 2; i < parts.size(); ++i) {
        const std::string &part = parts[i];
        const unsigned tag = part.empty() ? 0 : unsigned(uint8_t(part[0])) % 5;
        const char *rest = part.empty() ? "" : part.c_str() + 1;
        switch (tag) {
        case 0:
            dictionary.push_back(rest);
            break;
        case 1: {
            // trigger 0x01 expansion; without 0x01 the expansion is NULL
            const std::string body = rest;
            const size_t cut = body.find('\x01');
            pieces.push_back(body.substr(0, cut));
            const char *trigger = pieces.back().c_str();
            const char *expansion = nullptr;
            if (cut != std::string::npos) {
                pieces.push_back(body.substr(cut + 1));
                expansion = pieces.back().c_str();
            }
            snippets.push_back({trigger, expansion});
            break;
        }
        case 2:
            segments.push_back({time_from(part, 1), time_from(part, 2), part.size() > 3 ? part.c_str() + 3 : ""});
            break;
        case 3:
            dictionary.push_back(nullptr);
            break;
        default:
            segments.push_back({time_from(part, 1), time_from(part, 2), nullptr});
            break;
        }
    }

    char *result = murmela_polish(raw.c_str(), before, dictionary.data(), dictionary.size(), snippets.data(),
        snippets.size(), segments.data(), segments.size());
    const bool raw_valid = murmela::polish::is_valid_utf8(raw);
    // Valid input always gives a string, invalid input never does, and every result is UTF-8.
    if (raw_valid != (result != nullptr))
        __builtin_trap();
    if (result && !murmela::polish::is_valid_utf8(std::string(result)))
        __builtin_trap();
    murmela_string_free(result);
    return 0;
}
