#pragma once

#include <QJsonObject>
#include <QString>

#include "foundation/NotifyPressure.h"
#include "foundation/UpdatePolicy.h"
#include "foundation/config/NotificationPreferences.h"

namespace murmela {

// Pressure, quiet hours and update policy in the user defaults, read afresh at every use. Any thread.
class NotifySettingsStore final
{
public:
    NotifySettingsStore() = delete;

    static const QString pressureKey; // "murmela.notify_pressure"
    static const QString quietStartKey; // "murmela.notify_quiet_start"
    static const QString quietEndKey; // "murmela.notify_quiet_end"
    static const QString updatePolicyKey; // "murmela.update_policy"

    static NotifyPressure pressure();
    static void setPressure(NotifyPressure pressure);
    // "HH:MM", or empty for no quiet hours. Quiet hours hold only when both are set and differ.
    static QString quietStart();
    static QString quietEnd();
    // Store normalizeHHMM of the text, so an invalid time is stored empty.
    static void setQuietStart(const QString &text);
    static void setQuietEnd(const QString &text);
    static UpdatePolicy updatePolicy();
    static void setUpdatePolicy(UpdatePolicy policy);

    // A time as "HH:MM" ("%02d:%02d"); empty when the text is not an hour 0-23 and a minute 0-59
    // separated by a colon.
    static QString normalizeHHMM(const QString &text);

    // The notification preference domain sent to the account service: pressure, quiet hours,
    // update policy and the category switches of `categories`.
    static QJsonObject cloudPatch(const NotificationPreferences &categories);
};

} // namespace murmela
