/*
 * Matches lower-cased, trimmed text against the two non-default policy words.
 */
#include "foundation/UpdatePolicy.h"

namespace murmela {

UpdatePolicy normalizeUpdatePolicy(const QString &text)
{
    const QString prepared = text.toLower().trimmed();
    if (prepared == QLatin1String("manual"))
        return UpdatePolicy::Manual;
    if (prepared == QLatin1String("insist"))
        return UpdatePolicy::Insist;
    // The word "remind" needs no test of its own.
    return UpdatePolicy::Remind;
}

} // namespace murmela
