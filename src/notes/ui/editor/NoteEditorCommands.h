#pragma once

#include <functional>

#include <QList>
#include <QObject>

#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"
#include "notes/services/NotesSlashCommand.h"

class QAction;
class QMenu;
class QToolButton;

namespace murmela {

class NotesFileDialogs;

// The note editor's more-menu at the start of its header row: share to the team, export, version
// history, summarise, find and replace, a calendar event, focus mode and the blocks to append.
// Each item runs what the editor gave it; which are enabled follows the note. Main thread.
class NoteEditorCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteEditorCommands)

public:
    // What the items do; the menu calls `aboutToShow` before it opens.
    struct Actions
    {
        std::function<void()> shareToTeam;
        std::function<void()> exportNote;
        std::function<void()> showVersionHistory;
        std::function<void()> summarize;
        std::function<void()> findReplace;
        std::function<void()> createEvent;
        std::function<void(NotesSlashCommand)> insertBlock;
        std::function<void()> aboutToShow;
    };

    NoteEditorCommands(Actions actions, QWidget *parent);

    QToolButton *button() const { return m_button; }
    QMenu *menu() const { return m_menu; }
    // Fills the menu; the editor calls it once the rest of its widgets are built.
    void buildMenu();
    // Enabling and texts for `note`; the button is hidden in the trash.
    void refresh(const NoteItem &note, bool trash, bool summarizing);

    // `note` as a Markdown file through the save panel (the desktop's own over `parent` when none).
    static void exportNote(const NoteItem &note, const QList<NoteFolder> &folders, const QList<NoteTag> &tags,
        NotesFileDialogs *fileDialogs, QWidget *parent);

private:
    Actions m_actions;
    QToolButton *m_button = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_shareAction = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_summarizeAction = nullptr;
};

} // namespace murmela
