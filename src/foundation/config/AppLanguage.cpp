/*
 * Maps system language codes to the interface languages and gives each language its own name. The
 * system's list is cut to its first code, which is compared with the raw values, then with the
 * bare Chinese and Portuguese prefixes, and falls back to English.
 */
#include "foundation/config/AppLanguage.h"

#include <QLocale>

namespace murmela {

QString nativeName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::En:
        return QStringLiteral("English");
    case AppLanguage::Ru:
        return QStringLiteral("Русский");
    case AppLanguage::ZhHans:
        return QStringLiteral("中文 (简体)");
    case AppLanguage::Es:
        return QStringLiteral("Español");
    case AppLanguage::De:
        return QStringLiteral("Deutsch");
    case AppLanguage::Fr:
        return QStringLiteral("Français");
    case AppLanguage::Ja:
        return QStringLiteral("日本語");
    case AppLanguage::PtBR:
        return QStringLiteral("Português (Brasil)");
    case AppLanguage::Ko:
        return QStringLiteral("한국어");
    case AppLanguage::It:
        return QStringLiteral("Italiano");
    }
    return {};
}

AppLanguage appLanguageFromPreferred(const QString &code)
{
    const QString lower = code.toLower();
    for (AppLanguage language : AppLanguageRawValues.all()) {
        const QString candidate = toRaw(language).toLower();
        // The hyphen keeps a longer code from matching by its first letters: "en-GB" becomes
        // "en-gb" and matches "en-", while "kok" does not match "ko".
        if (lower == candidate || lower.startsWith(candidate + QLatin1Char('-')))
            return language;
    }
    // Traditional Chinese and European Portuguese have no table of their own.
    if (lower.startsWith(QLatin1String("zh")))
        return AppLanguage::ZhHans;
    if (lower.startsWith(QLatin1String("pt")))
        return AppLanguage::PtBR;
    return AppLanguage::En;
}

AppLanguage appLanguageFromSystem(const QStringList &preferredLanguages)
{
    // Later entries are not tried: "sv" followed by "de" gives English, not German.
    return appLanguageFromPreferred(preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first());
}

AppLanguage appLanguageFromSystem()
{
    return appLanguageFromSystem(QLocale::system().uiLanguages());
}

} // namespace murmela
