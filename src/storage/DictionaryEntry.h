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

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &DictionaryEntry::id), field("word", &DictionaryEntry::word),
            field("replacement", &DictionaryEntry::replacement),
            field("updated_at", &DictionaryEntry::updatedAt, DateCoding::ReferenceSeconds)};
    }
};

} // namespace murmela
