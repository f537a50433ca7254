#include "foundation/UpdatePolicy.h"

namespace murmela {

UpdatePolicy normalizeUpdatePolicy(const QString &text)
{
    const QString prepared = text.toLower().trimmed();
    if (prepared == QLatin1String("manual"))
        return UpdatePolicy::Manual;
    if (prepared == QLatin1String("insist"))
        return UpdatePolicy::Insist;
    return UpdatePolicy::Remind;
}

QString titleKey(UpdatePolicy policy)
{
    return QStringLiteral("settings.updates.policy.") + toRaw(policy);
}

QString hintKey(UpdatePolicy policy)
{
    return QStringLiteral("settings.updates.policyHint.") + toRaw(policy);
}

} // namespace murmela
