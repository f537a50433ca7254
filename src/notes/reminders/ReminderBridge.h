#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// Puts a note reminder into the user's system reminders list or calendar (the installed
// SystemCalendar), with a link back to the note. Nothing throws and nothing is logged: a refused
// or failed creation gives none, and the caller keeps its own delivery.
namespace ReminderBridge {

inline constexpr const char *kReminderPrefix = "eventkit:";
inline constexpr const char *kEventPrefix = "eventkit-cal:";

// "murmela://notes/" and the note id: the notes field of every item made here.
QString noteLink(const QString &noteID);

// The external id ("eventkit:" and the store's id) of a new task due at `date`, or none.
QCoro::Task<std::optional<QString>> createSystemReminder(
    QString reminderID, QString noteID, QString title, QDateTime date);
// The external id ("eventkit-cal:" and the store's id, else the reminder id) of a new one-hour
// event starting at `date`, or none.
QCoro::Task<std::optional<QString>> createCalendarEvent(
    QString reminderID, QString noteID, QString title, QDateTime date);

} // namespace ReminderBridge

} // namespace murmela
