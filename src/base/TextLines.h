#pragma once

#include <QString>
#include <QStringList>

namespace murmela {

// The text cut at every line feed, vertical tab, form feed, carriage return, U+0085, U+2028 and
// U+2029, each ending a line of its own; nothing is dropped (an empty text is one empty line, and
// a CR LF pair leaves an empty line between them).
QStringList splitAtLineBreaks(const QString &text);

// The text as one line of what it shows: a line break or tab reads as a space; other control
// characters and every format character (bidirectional embeddings, overrides and isolates,
// zero-width spaces and joiners, byte-order marks, soft hyphens) are dropped, so that nothing
// hidden reorders, splits or pads what the user reads.
QString withoutHiddenCharacters(QStringView text);

} // namespace murmela
