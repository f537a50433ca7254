#pragma once

#include <QSet>
#include <QString>

namespace murmela::ClipboardSimilarity {

// The lower-cased maximal runs of letters and numbers of `text`, those of two or more
// characters, as a set.
QSet<QString> tokenSet(const QString &text);
// Whether two texts are near-duplicates: word sets sharing at least 88 % of their union, or,
// when either has no word, equal texts.
bool isNearDuplicate(const QString &a, const QSet<QString> &aWords, const QString &b);

} // namespace murmela::ClipboardSimilarity
