#pragma once

#include <QString>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

// A UI text of the notes' views in the current language.
inline QString notesUiText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace murmela
