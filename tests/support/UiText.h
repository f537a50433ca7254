#pragma once

#include <QString>
#include <QStringView>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::test {

// The interface text of a string-table key in the current language.
inline QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace murmela::test
