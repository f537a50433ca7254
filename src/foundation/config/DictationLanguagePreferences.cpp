#include "foundation/config/DictationLanguagePreferences.h"

namespace murmela {

QStringList DictationLanguagePreferences::fallbackLanguages()
{
    return {QStringLiteral("ru"), QStringLiteral("en")};
}

void DictationLanguagePreferences::normalize()
{
    QStringList kept;
    for (const QString &entry : std::as_const(languages)) {
        const QString lower = entry.toLower();
        const QStringList pieces = lower.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        const QString code = pieces.isEmpty() ? lower : pieces.first();
        if (fromRaw<DictationLanguage>(code) && !kept.contains(code))
            kept.append(code);
    }
    if (kept.isEmpty())
        kept = fallbackLanguages();
    if (kept.size() > kMaxLanguages)
        kept.resize(kMaxLanguages);
    languages = kept;
}

std::optional<QString> DictationLanguagePreferences::localLanguageCode() const
{
    DictationLanguagePreferences copy = *this;
    copy.normalize();
    if (copy.autoDetect || copy.languages.isEmpty())
        return std::nullopt;
    return copy.languages.first();
}

} // namespace murmela
