/*
 * Compares trimmed, lower-cased text with two names; "balanced" needs no test because it shares
 * the fallback.
 */
#include "foundation/NotifyPressure.h"

namespace murmela {

NotifyPressure normalizeNotifyPressure(const QString &text)
{
    const QString prepared = text.toLower().trimmed();
    if (prepared == QLatin1String("quiet"))
        return NotifyPressure::Quiet;
    if (prepared == QLatin1String("active"))
        return NotifyPressure::Active;
    return NotifyPressure::Balanced;
}

} // namespace murmela
