#pragma once

#include <QString>
#include <QStringView>

#include "foundation/L10n/AppLanguageStore.h"

// The translation helper the Mind views' sources share; one definition lets them compile in one batch.
namespace murmela::mindui {

// The interface text of a string-table key in the current language.
inline QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace murmela::mindui
