#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "base/RawValues.h"

namespace murmela {

// How a reminder repeats.
enum class ReminderRecurrenceKind { once, daily, weekdays, weekly, monthly, customCron };

MURMELA_RAW_VALUES(ReminderRecurrenceKind, {ReminderRecurrenceKind::once, "once"},
    {ReminderRecurrenceKind::daily, "daily"}, {ReminderRecurrenceKind::weekdays, "weekdays"},
    {ReminderRecurrenceKind::weekly, "weekly"}, {ReminderRecurrenceKind::monthly, "monthly"},
    {ReminderRecurrenceKind::customCron, "customCron"})

// Where a reminder reaches the user.
enum class ReminderChannel { notification, email, selfMessage };

MURMELA_RAW_VALUES(ReminderChannel, {ReminderChannel::notification, "notification"}, {ReminderChannel::email, "email"},
    {ReminderChannel::selfMessage, "self"})

// A reminder to schedule on a note, as the reminder form or a parsed phrase gives it.
struct ReminderDraft
{
    QString text;
    QDateTime date;
    ReminderRecurrenceKind recurrence = ReminderRecurrenceKind::once;
    // Empty for none.
    QString cron;
    QList<ReminderChannel> channels {ReminderChannel::notification};
    std::optional<double> locationLat;
    std::optional<double> locationLng;
    qint64 locationRadiusM = 200;
    // Empty for none.
    QString locationLabel;

    bool operator==(const ReminderDraft &) const = default;
};

} // namespace murmela
