#pragma once

#include <QString>
#include <QStringList>

namespace murmela {

// Picks words that look like names (people, products, places, brands) out of a dictation's
// context, for the cloud transcription's name hints. Pure; keeps nothing between calls.
class NameHintsExtractor final
{
public:
    NameHintsExtractor() = delete;

    // At most `max` hints in the order found, scanning `appName`, then `before`, then `selected`;
    // each name once (caselessly), in the form of its first occurrence.
    static QStringList extract(const QString &before, const QString &selected, const QString &appName, int max);
};

} // namespace murmela
