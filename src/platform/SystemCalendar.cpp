#include "platform/SystemCalendar.h"

namespace murmela {

SystemCalendar::~SystemCalendar() = default;

QCoro::Task<std::optional<QString>> NoSystemCalendar::createReminder(SystemReminderItem)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NoSystemCalendar::createEvent(SystemCalendarEvent)
{
    co_return std::nullopt;
}

} // namespace murmela
