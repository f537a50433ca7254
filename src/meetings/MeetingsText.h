#pragma once

#include <QStringList>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::MeetingsText {

// The text of `key` in the current language.
inline QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The text of `key` with its "%@" placeholders filled in order.
inline QString filled(QStringView key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(t(key), arguments);
}

} // namespace murmela::MeetingsText
