/*
 * Tests a moment against a daily window by comparing minutes since midnight in local time.
 */
#include "foundation/NotifyPressureGate.h"

#include <QStringList>

#include "foundation/NotifySettingsStore.h"

namespace murmela {

int NotifyPressureGate::hhmmToMins(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return 0;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = pieces.at(0).toInt(&hourOk);
    const int minute = pieces.at(1).toInt(&minuteOk);
    return hourOk && minuteOk ? hour * 60 + minute : 0;
}

bool NotifyPressureGate::inQuietHours(const QString &start, const QString &end, const QDateTime &now)
{
    const QString from = NotifySettingsStore::normalizeHHMM(start);
    const QString to = NotifySettingsStore::normalizeHHMM(end);
    // Both ends are normalized first, so "7:00" equals "07:00" and an invalid time never becomes
    // midnight through hhmmToMins().
    if (from.isEmpty() || to.isEmpty() || from == to)
        return false;
    const QTime local = now.toLocalTime().time();
    const int n = local.hour() * 60 + local.minute();
    const int s = hhmmToMins(from);
    const int e = hhmmToMins(to);
    if (s < e)
        return s <= n && n < e;
    // For 22:00 to 07:00, s is 1320 and e is 420: 23:30 (1410) and 06:59 (419) match, 07:00 does
    // not.
    return n >= s || n < e;
}

} // namespace murmela
