#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "platform/SystemCalendar.h"

namespace murmela {

// An event to make for a note, as the event sheet confirms it.
struct NotesEventCreateDraft
{
    // As typed.
    QString title;
    QDateTime startDate;
    int durationMinutes = 60;
    // None: the store's default calendar.
    std::optional<QString> calendarIdentifier;
    QString noteID;
    // Text of the note for the event's notes.
    QString bodySnippet;

    bool operator==(const NotesEventCreateDraft &) const = default;
};

// A refusal of the event writer. Domain "NotesEventKitWriter"; the message is the UI text to show.
class NotesEventKitError final : public Error
{
public:
    enum class Code {
        // The calendar store does not answer.
        accessDenied = 1,
        // The store saved the event without giving its identifier.
        missingIdentifier,
    };

    static constexpr const char *kDomain = "NotesEventKitWriter";

    explicit NotesEventKitError(Code code);

    Code writerCode() const noexcept { return m_writerCode; }
    bool operator==(const NotesEventKitError &other) const noexcept { return m_writerCode == other.m_writerCode; }

private:
    Code m_writerCode;
};

// Turns a note into an event of the user's calendar (the installed system calendar) and links the
// note to it. Both operations ask the store for access first, every time. Main thread.
namespace NotesEventKitWriter {

// The calendars that take new events, in the store's order; empty without access.
QCoro::Task<QList<SystemCalendarInfo>> writableCalendars();

// Saves the event and records the note's calendar link; returns the event's identifier. Throws
// NotesEventKitError, or the store's own error when it refuses the save (then nothing is linked).
QCoro::Task<QString> createConfirmed(NotesEventCreateDraft draft);

// The event's notes: the note's address, then a blank line and at most the first 280 characters
// of the trimmed snippet when there is one.
QString eventNotes(const QString &noteID, const QString &bodySnippet);

} // namespace NotesEventKitWriter

} // namespace murmela
