#include "notes/records/LocalDays.h"

namespace murmela {

LocalDays::LocalDays(QTimeZone zone)
    : m_zone(std::move(zone))
{
}

QDate LocalDays::dayOf(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    const qint64 at = moment.toMSecsSinceEpoch();
    if (m_day.isValid() && at >= m_start && at < m_end)
        return m_day;
    const QDate day = moment.toTimeZone(m_zone).date();
    // The bounds from the zone itself: a day the clocks change on is 23 or 25 hours long.
    const qint64 start = day.startOfDay(m_zone).toMSecsSinceEpoch();
    const qint64 end = day.addDays(1).startOfDay(m_zone).toMSecsSinceEpoch();
    if (at >= start && at < end) {
        m_day = day;
        m_start = start;
        m_end = end;
    }
    return day;
}

} // namespace murmela
