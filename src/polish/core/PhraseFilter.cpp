#include "polish/core/PhraseFilter.h"

#include <string.h>

#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

// Lower case of a Latin or basic Cyrillic letter; other characters stay as they are.
char32_t fold(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0x0410 && c <= 0x042F) // А to Я
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F) // Ѐ to Џ
        return c + 0x50;
    return c;
}

} // namespace

// Works on bytes, as most dictations are all Latin or Cyrillic: two-byte Cyrillic capitals map
// to their small letters, and long s (C5 BF), the Kelvin sign (E2 84 AA) and the old Cyrillic
// letter forms (E1 B2 80 to 88), which fold to basic letters, turn the filter off.
PhraseFilter::PhraseFilter(std::string_view text)
{
    m_folded.resize(text.size());
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    auto *out = reinterpret_cast<unsigned char *>(m_folded.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = in[i];
        out[i] = byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte;
        if (byte < 0x80 || i + 1 >= size)
            continue;
        const unsigned char next = in[i + 1];
        if (byte == 0xD0 && next >= 0x90 && next <= 0x9F) { // А to П
            out[i + 1] = next + 0x20;
            ++i;
        } else if (byte == 0xD0 && next >= 0xA0 && next <= 0xAF) { // Р to Я
            out[i] = 0xD1;
            out[i + 1] = next - 0x20;
            ++i;
        } else if (byte == 0xD0 && next >= 0x80 && next <= 0x8F) { // Ѐ to Џ
            out[i] = 0xD1;
            out[i + 1] = next + 0x10;
            ++i;
        } else if ((byte == 0xC5 && next == 0xBF) || (byte == 0xE2 && next == 0x84 && i + 2 < size && in[i + 2] == 0xAA)
            || (byte == 0xE1 && next == 0xB2 && i + 2 < size && in[i + 2] >= 0x80 && in[i + 2] <= 0x88)) {
            m_exact = false;
        }
    }
}

std::optional<std::string> PhraseFilter::folded(std::string_view phrase) const
{
    if (!m_exact)
        return std::nullopt;
    std::string result;
    result.reserve(phrase.size());
    for (size_t pos = 0; pos < phrase.size();) {
        const CodePoint c = decode_at(phrase, pos);
        // Beyond these letters the folding above is not the one the patterns use.
        if (c.value >= 0x80 && !(c.value >= 0x0400 && c.value <= 0x045F))
            return std::nullopt;
        append_utf8(result, fold(c.value));
        pos += c.length;
    }
    return result;
}

bool PhraseFilter::may_contain(std::string_view phrase) const
{
    const std::optional<std::string> wanted = folded(phrase);
    // memmem skips ahead far better than a search on the first byte, which in Cyrillic text
    // stops at every other byte.
    return !wanted || memmem(m_folded.data(), m_folded.size(), wanted->data(), wanted->size()) != nullptr;
}

bool PhraseFilter::may_follow_comma(std::string_view phrase) const
{
    const std::optional<std::string> wanted = folded(phrase);
    if (!wanted)
        return true;
    const std::string_view text = m_folded;
    for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', comma + 1)) {
        size_t pos = comma + 1;
        while (pos < text.size() && is_white_space(decode_at(text, pos).value))
            pos += decode_at(text, pos).length;
        if (text.substr(pos).starts_with(*wanted))
            return true;
    }
    return false;
}

} // namespace murmela::polish
