#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QGroupBox>

#include "notes/services/NotesAgendaStore.h"
#include "notes/ui/panels/NotesCalendarRows.h"

class QVBoxLayout;

namespace murmela {

class NotesAgendaStore;

// The agenda of one day in a box: the day's calendar events, each with a button to the note it
// links to. Loads when first shown and again when the day changes; the store is its own.
class NotesAgendaView final : public QGroupBox
{
    Q_OBJECT

public:
    using OpenNote = std::function<void(const QString &noteID)>;

    // Without a store, one is made from the installed calendar.
    NotesAgendaView(const QDateTime &date, OpenNote onOpenNote, std::unique_ptr<NotesAgendaStore> store = {},
        QWidget *parent = nullptr);
    ~NotesAgendaView() override;

    // Reloads only when the day changes.
    void setDate(const QDateTime &date) { m_loads.setDate(date); }
    NotesAgendaStore &store() const { return m_loads.store(); }
    // Loads the day again, as after an event was made.
    void reload() { m_loads.reload(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    // What the rows show.
    struct Shown
    {
        bool loading = false;
        std::optional<QString> error;
        QList<NotesAgendaStore::Item> items;
        bool operator==(const Shown &) const = default;
    };

    NotesDayLoads m_loads;
    std::optional<Shown> m_shown;
    // A load has answered since the view was made.
    bool m_answered = false;
    OpenNote m_onOpenNote;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace murmela
