#pragma once

#include <QString>

namespace murmela::CharacterOffsets {

// Ranges of text fields count code points, as the accessibility bus does; QString counts UTF-16
// units. These convert at that boundary.

/// Code points in `text`.
inline qint64 count(const QString &text)
{
    return text.toUcs4().size();
}

/// The UTF-16 index of code point `offset` (clamped to the text).
inline qsizetype utf16Index(const QString &text, qint64 offset)
{
    qsizetype index = 0;
    for (qint64 n = 0; n < offset && index < text.size(); ++n)
        index += (text.at(index).isHighSurrogate() && index + 1 < text.size()) ? 2 : 1;
    return index;
}

/// The code point offset of UTF-16 index `index` (clamped to the text).
inline qint64 fromUtf16(const QString &text, qsizetype index)
{
    return count(text.left(qBound<qsizetype>(0, index, text.size())));
}

/// The code points [offset, offset + length) of `text`; a negative length runs to the end.
inline QString mid(const QString &text, qint64 offset, qint64 length = -1)
{
    const qsizetype start = utf16Index(text, offset);
    if (length < 0)
        return text.mid(start);
    return text.mid(start, utf16Index(text.mid(start), length));
}

/// The last `max` code points of `text`.
inline QString last(const QString &text, qint64 max)
{
    const qint64 total = count(text);
    return total <= max ? text : mid(text, total - max);
}

} // namespace murmela::CharacterOffsets
