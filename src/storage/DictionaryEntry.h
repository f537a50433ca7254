#pragma once

#include <tuple>

#include <QDateTime>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// One entry of the personal dictionary: the word the speech engine produces and its replacement.
struct DictionaryEntry
{
    qint64 id = 0;
    QString word;
    QString replacement;
    QDateTime updatedAt;

    bool operator==(const DictionaryEntry &) const = default;

    // The longest word and replacement kept, in characters.
    static constexpr qsizetype kMaxWordLength = 100;
    static constexpr qsizetype kMaxReplacementLength = 500;

    /// `text` as the dictionary keeps it: without control, format or zero-width characters
    /// (bidirectional overrides included), line breaks read as spaces, trimmed.
    static QString cleaned(const QString &text);
    /// Whether a word and its replacement, cleaned, fit the dictionary: neither empty nor too long.
    static bool fits(const QString &word, const QString &replacement);

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &DictionaryEntry::id), field("word", &DictionaryEntry::word),
            field("replacement", &DictionaryEntry::replacement),
            field("updated_at", &DictionaryEntry::updatedAt, DateCoding::ReferenceSeconds)};
    }
};

} // namespace murmela
