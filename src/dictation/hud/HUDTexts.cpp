/*
 * Looks each text up in the shared language store when asked, so no wording is cached here.
 */
#include "dictation/hud/HUDTexts.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

QString hudText(const QString &key)
{
    return AppLanguageStore::shared().t(key);
}

QString formattedText(const QString &key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(hudText(key), arguments);
}

} // namespace murmela
