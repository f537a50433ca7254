#pragma once

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// How insistently available updates are offered; Remind by default. Manual offers only required
// updates, Remind an available one until the user dismisses that version, Insist every one.
enum class UpdatePolicy { Manual, Remind, Insist };
MURMELA_RAW_VALUES(
    UpdatePolicy, {UpdatePolicy::Manual, "manual"}, {UpdatePolicy::Remind, "remind"}, {UpdatePolicy::Insist, "insist"})

// "manual" or "insist" in any letter case and with blanks around; anything else (none too) is Remind.
UpdatePolicy normalizeUpdatePolicy(const QString &text);

} // namespace murmela
