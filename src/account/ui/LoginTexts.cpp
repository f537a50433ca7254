/*
 * Looks up a text in the UI language and fills in its one argument, either a string or a number
 * written by that language's locale.
 */
#include "account/ui/LoginTexts.h"

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::LoginTexts {

QString formatted(QStringView key, const QString &text)
{
    return AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), {text});
}

QString formatted(QStringView key, qint64 number)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    QString format = language.t(key);
    const qsizetype at = format.indexOf(QLatin1String("%d"));
    // Only the first "%d" is replaced; an entry without one comes back unchanged.
    return at < 0 ? format : format.replace(at, 2, QLocale(toRaw(language.current())).toString(number));
}

} // namespace murmela::LoginTexts
