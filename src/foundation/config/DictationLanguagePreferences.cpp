/*
 * Cleans language codes into the short list dictation works with. The rules sit in normalize(),
 * which edits its object in place: firstStartLanguages() runs a temporary object through it, and
 * localLanguageCode() a copy, so the stored entries stay as entered.
 */
#include "foundation/config/DictationLanguagePreferences.h"

namespace murmela {

QStringList DictationLanguagePreferences::fallbackLanguages()
{
    return {QStringLiteral("ru"), QStringLiteral("en")};
}

QStringList DictationLanguagePreferences::onDeviceLanguages()
{
    return {QStringLiteral("en")};
}

QStringList DictationLanguagePreferences::firstStartLanguages(const QStringList &preferredLanguages)
{
    DictationLanguagePreferences prefs;
    prefs.languages = onDeviceLanguages();
    // Stops at the first known language: "fr_CA", "de_DE" give en, fr. An English desktop gives en
    // twice, which normalize() folds into one.
    for (const QString &name : preferredLanguages) {
        // "pt_BR", "en-GB": the language part.
        const QString code = name.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
        if (fromRaw<DictationLanguage>(code)) {
            prefs.languages.append(code);
            break;
        }
    }
    prefs.normalize();
    return prefs.languages;
}

void DictationLanguagePreferences::normalize()
{
    QStringList kept;
    for (const QString &entry : std::as_const(languages)) {
        const QString lower = entry.toLower();
        // Splits on hyphens only: "zh-Hans-CN" gives zh, while "pt_BR" stays whole and is dropped
        // as unknown.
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
