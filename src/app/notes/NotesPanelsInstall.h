#pragma once

#include <functional>
#include <memory>

#include "notes/ui/window/NotesView.h"

namespace murmela {

class CalendarEventSource;
struct NotesCommandPaletteAction;
struct NotesHybridSearchHit;

// The desktop calendar every agenda panel (the agenda, the journal's calendar section) reads;
// none: access is refused and the panels say so. Called once the notes store is open.
void installNotesCalendar(std::function<std::unique_ptr<CalendarEventSource>()> makeSource);

// Gives a notes window its command palette and its voice destinations and conflict sheets; the
// window's other sheets stay with the hook that was there.
void installNotesPanels(NotesView::Environment &environment);

// What the notes window does with a chosen palette command; unknown ids do nothing.
void runNotesPaletteAction(NotesView &view, const NotesCommandPaletteAction &action);
// Opens the note of a chosen search hit through the window's guard; a calendar hit also shows the
// journal; the Mind's hint does nothing.
void openNotesPaletteHit(NotesView &view, const NotesHybridSearchHit &hit);

} // namespace murmela
