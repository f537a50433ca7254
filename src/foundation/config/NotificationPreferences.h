#pragma once

#include <optional>
#include <tuple>

#include <QJsonObject>
#include <QMap>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// The per-category switches of user notifications, all on by default. The configuration file
// and the preference sync use the same keys.
struct NotificationPreferences
{
    bool dictationIssues = true;
    bool tips = true;
    bool insights = true;
    bool sync = true;
    bool notes = true;
    bool mind = true;
    bool selfCat = true;
    bool updates = true;

    bool operator==(const NotificationPreferences &) const = default;

    // An absent or null key reads as on; any other non-Boolean value fails the decoding.
    static auto jsonFields()
    {
        using namespace json;
        using P = NotificationPreferences;
        return std::tuple {fieldDefault("dictation_issues", &P::dictationIssues), fieldDefault("tips", &P::tips),
            fieldDefault("insights", &P::insights), fieldDefault("sync", &P::sync), fieldDefault("notes", &P::notes),
            fieldDefault("mind", &P::mind), fieldDefault("self", &P::selfCat), fieldDefault("updates", &P::updates)};
    }

    // The eight switches by their sync keys.
    QMap<QString, bool> cloudPayload() const;
    // The switches from a synced "notify_categories" object: a missing or non-Boolean entry is on.
    static NotificationPreferences fromCloud(const std::optional<QJsonObject> &categories);
};

} // namespace murmela
