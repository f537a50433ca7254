#pragma once

#include <QString>
#include <QStringList>

namespace murmela {

// The text cut at every line feed, vertical tab, form feed, carriage return, U+0085, U+2028 and
// U+2029, each ending a line of its own; nothing is dropped (an empty text is one empty line, and
// a CR LF pair leaves an empty line between them).
QStringList splitAtLineBreaks(const QString &text);

} // namespace murmela
