#pragma once

#include <QString>

namespace murmela {

// The selection of the focused field as read at one moment. The range counts code points.
struct TextSelectionSnapshot
{
    // The whole selected text: a transform replaces the whole selection, so it must see all of it.
    QString text;
    qint64 location = 0;
    qint64 length = 0;

    bool operator==(const TextSelectionSnapshot &) const = default;
};

} // namespace murmela
