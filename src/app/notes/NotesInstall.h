#pragma once

namespace murmela {

// Hands the notes store to the start-up migration, which opens it on the shared database file
// before any window needs it and, as its last step, replays the captures waiting in the notes
// outbox. Called from the "start-up migration" step, before the migration runs.
void installNotesStore();

struct ShellHooks;
// Once the migration opened the store: the voice slots for the menu and for the captures started
// for a slot. Leaves the hooks alone when no store was opened.
void installVoiceDestinations(ShellHooks &hooks);

// Once the migration opened the store: a voice note's transcript, a typed text and a text for
// the last note are written through the capture ingest. A saved note is announced; a capture
// kept in the outbox, or one that could not be kept at all, is told to the user. Leaves the
// hooks alone when no store was opened.
void installNoteCaptures(ShellHooks &hooks);

} // namespace murmela
