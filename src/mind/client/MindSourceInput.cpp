/*
 * Sorts typed or pasted input into a link or a plain text source by its first characters, without
 * any network access.
 */
#include "mind/client/MindSourceInput.h"

#include <QRegularExpression>

namespace murmela::MindSourceInput {

Payload resolve(const QString &input, const QString &untitledTitle)
{
    const QString trimmed = input.trimmed();
    // Lowered for the scheme test alone; the payload keeps the address in the case typed.
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
        static const QRegularExpression youTube(QStringLiteral(R"((youtube\.com|youtu\.be|youtube-nocookie\.com))"),
            QRegularExpression::CaseInsensitiveOption);
        const bool video = youTube.match(trimmed).hasMatch();
        return {video ? QStringLiteral("youtube") : QStringLiteral("url"), trimmed, std::nullopt, trimmed};
    }
    // Blank input ends here too, with a text that is present but empty.
    return {QStringLiteral("text"), untitledTitle, trimmed, std::nullopt};
}

} // namespace murmela::MindSourceInput
