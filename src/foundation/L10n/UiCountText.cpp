#include "foundation/L10n/UiCountText.h"

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

QString uiCountText(QStringView key, qint64 count)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    QString text = language.t(key);
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at >= 0)
        text.replace(at, 2, QLocale(toRaw(language.current())).toString(count));
    return text;
}

} // namespace murmela
