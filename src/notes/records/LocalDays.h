#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace murmela {

// The local day of moments in one time zone. A zone lookup costs microseconds, thousands of them
// a list's grouping: the day found last is kept with its bounds, and a moment inside them takes
// none. Not shared between threads.
class LocalDays final
{
public:
    explicit LocalDays(QTimeZone zone);

    QDate dayOf(const QDateTime &moment);

private:
    QTimeZone m_zone;
    QDate m_day;
    // The kept day's first moment and the next day's, in milliseconds since the epoch.
    qint64 m_start = 0;
    qint64 m_end = 0;
};

} // namespace murmela
