#pragma once

#include <QString>
#include <QStringList>

#include "base/RawValues.h"

namespace murmela {

// The UI languages. The raw value is the language code and the base name of its string table.
enum class AppLanguage { En, Ru, ZhHans, Es, De, Fr, Ja, PtBR, Ko, It };
MURMELA_RAW_VALUES(AppLanguage, {AppLanguage::En, "en"}, {AppLanguage::Ru, "ru"}, {AppLanguage::ZhHans, "zh-Hans"},
    {AppLanguage::Es, "es"}, {AppLanguage::De, "de"}, {AppLanguage::Fr, "fr"}, {AppLanguage::Ja, "ja"},
    {AppLanguage::PtBR, "pt-BR"}, {AppLanguage::Ko, "ko"}, {AppLanguage::It, "it"})

// The language's name in its own language, as language pickers show it.
QString nativeName(AppLanguage language);

// The UI language for a system language code such as "en-GB" or "zh-Hant-TW"; English when none fits.
AppLanguage appLanguageFromPreferred(const QString &code);

// The UI language for the first of `preferredLanguages` ("en" when the list is empty).
AppLanguage appLanguageFromSystem(const QStringList &preferredLanguages);
// The same for the system's own list of preferred languages.
AppLanguage appLanguageFromSystem();

} // namespace murmela
