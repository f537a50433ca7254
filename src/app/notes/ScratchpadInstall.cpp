/*
 * Fills the hook that builds the scratchpad's content: each call makes a new view whose three
 * actions lead back into the application.
 */
#include "app/notes/ScratchpadInstall.h"

#include <QPointer>
#include <QTimer>

#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "notes/database/NotesDatabase.h"
#include "notes/ui/panels/NotesScratchpadView.h"

namespace murmela {

void installScratchpad(ShellHooks &hooks, AppDelegate &app)
{
    if (!NotesDatabase::hasShared())
        return;
    QPointer<AppDelegate> delegate(&app);
    // The lambda is stored in the same hooks it refers to, so they must stay in place as long as
    // it or its views are used.
    hooks.makeScratchpadContent = [delegate, &hooks]() -> QWidget * {
        NotesScratchpadView::App actions;
        actions.startNoteCapture = [delegate] {
            if (delegate)
                delegate->startNoteCaptureFromUI();
        };
        actions.openNotesWindow = [delegate] {
            if (delegate)
                NavigationOrchestrator::shared().navigate(NavigationSection::Notes, std::nullopt);
        };
        actions.openNote = [delegate, &hooks](const QString &noteID) {
            if (!delegate)
                return;
            // Looked up at the click, so a hook set later counts; without one the notes section
            // opens and the note's id is dropped.
            if (hooks.openNotes)
                hooks.openNotes(noteID);
            else
                NavigationOrchestrator::shared().navigate(NavigationSection::Notes, std::nullopt);
        };
        return new NotesScratchpadView(std::move(actions));
    };
}

} // namespace murmela
