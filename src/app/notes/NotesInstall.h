#pragma once

namespace murmela {

// Hands the notes store to the start-up migration, which opens it on the shared database file
// before any window needs it. Called from the "start-up migration" step, before the migration runs.
void installNotesStore();

} // namespace murmela
