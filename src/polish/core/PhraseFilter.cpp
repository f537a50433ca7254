#include "polish/core/PhraseFilter.h"

#include "polish/core/Text.h"

namespace murmela::polish {

namespace {

// Characters whose case folding is a Latin or basic Cyrillic letter: long s, the Kelvin sign and
// the old Cyrillic letter forms.
bool folds_into_basic_letters(char32_t c)
{
    return c == 0x017F || c == 0x212A || (c >= 0x1C80 && c <= 0x1C88);
}

// Lower case of Latin and basic Cyrillic letters; other characters stay as they are.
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

PhraseFilter::PhraseFilter(std::string_view text)
{
    m_folded.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const CodePoint c = decode_at(text, pos);
        if (c.value < 0x80) {
            m_folded += char(fold(c.value));
        } else {
            if (folds_into_basic_letters(c.value))
                m_exact = false;
            append_utf8(m_folded, fold(c.value));
        }
        pos += c.length;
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
    return !wanted || m_folded.find(*wanted) != std::string::npos;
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
