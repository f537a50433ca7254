#pragma once

#include <QString>

// The title a note gets from its text.
namespace murmela::NoteTitleHeuristics {

// The first line that is not empty, trimmed; 57 characters and "…" when longer than 60
// characters; the localized "notes.untitled" when nothing is left. Characters are what the user
// sees as one (grapheme clusters).
QString title(const QString &text);

// The text whole when it has at most `maxCharacters` characters, else its first `keptCharacters`
// and "…".
QString shortened(const QString &text, int maxCharacters, int keptCharacters);

} // namespace murmela::NoteTitleHeuristics
