/*
 * Forwards each key to the shared language store, keeping nothing itself.
 */
#include "foundation/navigation/UiText.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

QString uiText(const QString &key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace murmela
