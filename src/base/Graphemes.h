#pragma once

#include <QString>

namespace murmela {

// User-perceived characters (grapheme clusters): an emoji or a letter with its combining mark
// counts once.
qsizetype graphemeCount(const QString &text);

// The first `count` user-perceived characters of `text`; all of it when it has no more.
QString leadingGraphemes(const QString &text, qsizetype count);

// The last `count` user-perceived characters of `text`; all of it when it has no more.
QString trailingGraphemes(const QString &text, qsizetype count);

} // namespace murmela
