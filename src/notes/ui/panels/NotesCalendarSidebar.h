#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QWidget>

#include "notes/ui/panels/NotesCalendarRows.h"

class QVBoxLayout;

namespace murmela {

class NotesAgendaStore;

// The journal's calendar section: the day's busy time as merged blocks, then its events; an event
// linked to a note opens it. Loads when first shown and again when the day changes.
class NotesCalendarSidebar final : public QWidget
{
    Q_OBJECT

public:
    using OpenNote = std::function<void(const QString &noteID)>;

    // Without a store, one is made from the installed calendar; it is not shared.
    NotesCalendarSidebar(const QDateTime &date, OpenNote onOpenNote, std::unique_ptr<NotesAgendaStore> store = {},
        QWidget *parent = nullptr);
    ~NotesCalendarSidebar() override;

    // Reloads only when the day changes.
    void setDate(const QDateTime &date) { m_loads.setDate(date); }
    NotesAgendaStore &store() const { return m_loads.store(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *busyRow(const QDateTime &start, const QDateTime &end);

    NotesDayLoads m_loads;
    OpenNote m_onOpenNote;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace murmela
