#include "self/context/SelfCalendarService.h"

#include <algorithm>

#include <QLocale>

#include "platform/CalendarEventSource.h"

namespace murmela {

SelfCalendarService::SelfCalendarService(CalendarEventSource &source)
    : m_source(source)
{
}

QCoro::Task<bool> SelfCalendarService::requestAccess()
{
    try {
        auto asking = m_source.requestAccess();
        co_return co_await asking == CalendarEventSource::Access::granted;
    } catch (const std::exception &) {
        co_return false;
    }
}

QString SelfCalendarService::secondsText(const QDateTime &time)
{
    QString text = QString::number(double(time.toMSecsSinceEpoch()) / 1000.0, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QCoro::Task<QList<SelfCalendarService::BusySlot>> SelfCalendarService::busySlots(int nextHours, QDateTime now)
{
    if (nextHours <= 0)
        co_return QList<BusySlot> {};
    auto asking = requestAccess();
    if (!co_await asking)
        co_return QList<BusySlot> {};
    const QDateTime horizon = now.addSecs(qint64(nextHours) * 3600);
    auto reading = m_source.events(now, horizon);
    const QList<CalendarEvent> events = co_await reading;

    QList<BusySlot> slots;
    for (const CalendarEvent &event : events) {
        if (event.cancelled || event.free || !(event.end > now))
            continue;
        slots.append({secondsText(event.start) + QLatin1Char('-') + secondsText(event.end), std::max(event.start, now),
            std::min(event.end, horizon), event.allDay});
    }
    std::stable_sort(
        slots.begin(), slots.end(), [](const BusySlot &a, const BusySlot &b) { return a.start < b.start; });
    QList<BusySlot> merged;
    for (const BusySlot &slot : slots) {
        if (!merged.isEmpty() && slot.start <= merged.last().end) {
            BusySlot &last = merged.last();
            last.end = std::max(last.end, slot.end);
            last.isAllDay = last.isAllDay || slot.isAllDay;
        } else {
            merged.append(slot);
        }
    }
    co_return merged;
}

} // namespace murmela
