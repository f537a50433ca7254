#include "foundation/config/NotificationPreferences.h"

namespace murmela {

QMap<QString, bool> NotificationPreferences::cloudPayload() const
{
    QMap<QString, bool> payload;
    const QJsonObject object = json::encode(*this);
    for (auto it = object.begin(); it != object.end(); ++it)
        payload.insert(it.key(), it.value().toBool());
    return payload;
}

NotificationPreferences NotificationPreferences::fromCloud(const std::optional<QJsonObject> &categories)
{
    // Lenient where the file is strict: a synced value of another type must not drop the rest.
    QJsonObject booleans;
    if (categories) {
        for (auto it = categories->begin(); it != categories->end(); ++it)
            if (it.value().isBool())
                booleans.insert(it.key(), it.value());
    }
    return json::decode<NotificationPreferences>(booleans).value_or(NotificationPreferences {});
}

} // namespace murmela
