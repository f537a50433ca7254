#pragma once

#include <functional>

#include <QDialog>
#include <QObject>
#include <QPointer>

#include "notes/records/NoteItem.h"
#include "notes/ui/sheets/NotesEventCreateSheet.h"
#include "notes/ui/sheets/NotesVersionHistorySheet.h"

namespace murmela {

// The sheets the note editor opens over itself: the note's version history and the calendar
// event made of it. Each is made when shown and deleted when it closes by any road. Main thread.
class NoteEditorSheets final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteEditorSheets)

public:
    // The editor the sheets are over.
    struct Host
    {
        std::function<NoteItem()> working;
        // Saves typed edits the store has not got yet.
        std::function<void()> savePending;
        // The revision the history sheet put back.
        std::function<void(const NoteItem &restored)> takeRestored;
        // An event was made of the note.
        std::function<void()> eventMade;
        NotesVersionHistoryServices versionHistory;
        NotesEventCreateWriter eventWriter;
    };

    NoteEditorSheets(Host host, QWidget *editor);

    bool showVersionHistory() const { return m_versionSheet != nullptr; }
    void setShowVersionHistory(bool show);
    NotesVersionHistorySheet *versionHistorySheet() const;
    bool showEventCreate() const { return m_eventSheet != nullptr; }
    void setShowEventCreate(bool show);
    NotesEventCreateSheet *eventCreateSheet() const;

private:
    // A sheet over the editor holding `content`; `onClosed` runs when it closes by any road.
    QDialog *present(QWidget *content, const std::function<void()> &onClosed);

    Host m_host;
    QWidget *m_editor;
    QPointer<QDialog> m_versionSheet;
    QPointer<QDialog> m_eventSheet;
};

} // namespace murmela
