#pragma once

#include <QDateTime>
#include <QString>

namespace murmela {

// The quiet-hours test.
class NotifyPressureGate final
{
public:
    NotifyPressureGate() = delete;

    // "HH:MM" as minutes since midnight; 0 when it is not two integers around a colon.
    static int hhmmToMins(const QString &text);

    // Whether `now`, in the user's time zone, falls in the daily window from `start` (included) to
    // `end` (excluded); a window whose end is not after its start passes midnight. False when
    // either time is invalid or both are equal.
    static bool inQuietHours(
        const QString &start, const QString &end, const QDateTime &now = QDateTime::currentDateTime());
};

} // namespace murmela
