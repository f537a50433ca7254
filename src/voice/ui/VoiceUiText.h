#pragma once

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::voiceui {

// A text of the voice library window in the current UI language.
inline QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace murmela::voiceui
