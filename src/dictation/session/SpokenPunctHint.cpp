/*
 * Decides on the tip from the text first and from a stored counter last, so the settings are read
 * only for a text that qualifies. The counter is read here and not raised.
 */
#include "dictation/session/SpokenPunctHint.h"

#include <QRegularExpression>

#include "base/UserDefaults.h"

namespace murmela::SpokenPunctHint {

const QStringList &commandMarkers()
{
    // Entries must be lower-case, since they are looked up in lowered text.
    static const QStringList markers {
        QStringLiteral("запятая"),
        QStringLiteral("comma"),
        QStringLiteral("точка"),
        QStringLiteral("period"),
        QStringLiteral("вопросительный"),
        QStringLiteral("question mark"),
        QStringLiteral("двоеточие"),
        QStringLiteral("colon"),
        QStringLiteral("точка с запятой"),
        QStringLiteral("semicolon"),
        QStringLiteral("тире"),
        QStringLiteral("dash"),
        QStringLiteral("многоточие"),
        QStringLiteral("ellipsis"),
        QStringLiteral("новая строка"),
        QStringLiteral("new line"),
        QStringLiteral("абзац"),
        QStringLiteral("new paragraph"),
        QStringLiteral("восклицательный"),
        QStringLiteral("exclamation"),
    };
    return markers;
}

bool shouldOffer(const QString &raw)
{
    const QString text = raw.trimmed();
    // Seven words are refused and eight pass.
    if (text.isEmpty() || wordCount(text) < kMinimumWords || containsSpokenCommand(text))
        return false;
    // A counter never stored reads as 0, so counts 0, 1 and 2 offer the tip and 3 ends it.
    return UserDefaults::shared().intValue(QString::fromLatin1(kShownCountKey), 0) < kMaximumShows;
}

bool containsSpokenCommand(const QString &text)
{
    const QString lower = text.toLower();
    const QStringList &markers = commandMarkers();
    // "command" contains "comma", so a text with that word gets no tip.
    return std::any_of(
        markers.cbegin(), markers.cend(), [&lower](const QString &marker) { return lower.contains(marker); });
}

int wordCount(const QString &text)
{
    // Skipping empty parts keeps outer blanks from counting: " a  b " gives 2.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return int(text.split(whiteSpace, Qt::SkipEmptyParts).size());
}

} // namespace murmela::SpokenPunctHint
