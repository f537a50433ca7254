#pragma once

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// How many optional notifications get through; Balanced by default.
enum class NotifyPressure { Quiet, Balanced, Active };
MURMELA_RAW_VALUES(NotifyPressure, {NotifyPressure::Quiet, "quiet"}, {NotifyPressure::Balanced, "balanced"},
    {NotifyPressure::Active, "active"})

// "quiet" or "active" in any letter case and with blanks around; anything else (none too) is Balanced.
NotifyPressure normalizeNotifyPressure(const QString &text);

} // namespace murmela
