#pragma once

#include <QString>
#include <QStringView>

#include "foundation/L10n/AppLanguageStore.h"

// Helpers the session's sources share; one definition lets them compile in one batch.
namespace murmela::sessiontext {

// The interface text of a string-table key in the current language.
inline QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// A flag as the session's log lines write it.
inline QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace murmela::sessiontext
