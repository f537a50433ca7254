#pragma once

#include <QString>
#include <QStringView>

#include "foundation/L10n/AppLanguageStore.h"

// Helpers that the sources of a module would each define alike; one definition lets those sources
// compile in one batch.
namespace murmela::uitext {

// The interface text of a string-table key in the current language.
inline QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// A flag as the log lines and the permission line write it.
inline QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace murmela::uitext
