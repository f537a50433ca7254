#include "dictation/hud/HUDTexts.h"

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

QString hudText(const QString &key)
{
    return AppLanguageStore::shared().t(key);
}

QString formattedCountText(const QString &key, long long count)
{
    const QLocale locale(toRaw(AppLanguageStore::shared().current()));
    QString text = hudText(key);
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at >= 0)
        text.replace(at, 2, locale.toString(count));
    return text;
}

QString formattedText(const QString &key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(hudText(key), arguments);
}

} // namespace murmela
