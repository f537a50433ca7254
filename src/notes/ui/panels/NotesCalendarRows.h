#pragma once

#include <memory>

#include <QDate>
#include <QDateTime>

#include "foundation/ui/ScreenStyle.h"

class QLabel;
class QWidget;

// Pieces the agenda and the calendar sidebar share.
namespace murmela::NotesCalendarRows {

// The local day of `date`: the key a panel reloads on.
QDate dayOf(const QDateTime &date);
// A small busy indicator read as `label`.
QWidget *progress(QWidget *parent, const QString &label);
// The time of day in the locale's short form, secondary colour.
QLabel *timeLabel(QWidget *parent, const QDateTime &time, ScreenStyle::TextRole role);

} // namespace murmela::NotesCalendarRows

namespace murmela {

class NotesAgendaStore;

// The loads of a day panel: the first when it is first shown, another when the day changes; a
// change of time within the day loads nothing.
class NotesDayLoads final
{
public:
    // Without a store, one is made from the installed calendar.
    NotesDayLoads(const QDateTime &date, std::unique_ptr<NotesAgendaStore> store);
    ~NotesDayLoads();

    void setDate(const QDateTime &date);
    void shown();
    // Loads the current day again.
    void reload();
    const QDateTime &date() const { return m_date; }
    NotesAgendaStore &store() const { return *m_store; }

private:
    QDateTime m_date;
    QDate m_loadedDay;
    std::unique_ptr<NotesAgendaStore> m_store;
    bool m_shown = false;
};

} // namespace murmela
