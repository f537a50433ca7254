/*
 * Picks the plural form of a count by the rules of the UI language, looks up the matching key and
 * writes the localized number into the text. uiCountText() relies on pluralKey(), which adds the
 * suffix for the form that pluralForm() returns.
 */
#include "foundation/L10n/UiCountText.h"

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

PluralForm pluralForm(AppLanguage language, qint64 count)
{
    const qint64 n = count < 0 ? -count : count;
    switch (language) {
    case AppLanguage::Ja:
    case AppLanguage::Ko:
    case AppLanguage::ZhHans:
        return PluralForm::Other;
    case AppLanguage::Fr:
    case AppLanguage::PtBR:
        // Here 0 is One as well, while the rule at the end gives Other for 0.
        return n <= 1 ? PluralForm::One : PluralForm::Other;
    case AppLanguage::Ru: {
        // The last two digits keep the teens out: 21 is One but 11 is Other, 22 is Few but 12 is
        // Other, and 111 is Other like 11.
        const qint64 tens = n % 100;
        if (n % 10 == 1 && tens != 11)
            return PluralForm::One;
        if (n % 10 >= 2 && n % 10 <= 4 && (tens < 12 || tens > 14))
            return PluralForm::Few;
        return PluralForm::Other;
    }
    case AppLanguage::En:
    case AppLanguage::De:
    case AppLanguage::Es:
    case AppLanguage::It:
        break;
    }
    return n == 1 ? PluralForm::One : PluralForm::Other;
}

QString pluralKey(QStringView key, AppLanguage language, qint64 count)
{
    switch (pluralForm(language, count)) {
    case PluralForm::One:
        return key.toString() + QStringLiteral(".one");
    case PluralForm::Few:
        return key.toString() + QStringLiteral(".few");
    case PluralForm::Other:
        break;
    }
    return key.toString();
}

QString uiCountText(QStringView key, qint64 count)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    // Only the current table's own form: another language's "one" may not be this one's.
    const QString form = pluralKey(key, language.current(), count);
    const auto found = language.strings().constFind(form);
    // A form missing from the current table falls back to the plain key, which t() may in turn
    // find in English.
    QString text = found != language.strings().cend() ? found.value() : language.t(key);
    // Tables written for "%@" counts take them the same way.
    qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at < 0)
        at = text.indexOf(QLatin1String("%@"));
    if (at >= 0)
        text.replace(at, 2, QLocale(toRaw(language.current())).toString(count));
    return text;
}

} // namespace murmela
