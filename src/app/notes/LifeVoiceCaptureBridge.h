#pragma once

#include "notes/records/NoteItem.h"

// Takes a note dictated with the voice-note hotkey into the assistant's life log. The assistant
// is not in this version: where the note would go (notes kept in the cloud, signed in), the log
// says it was skipped; nothing is sent and nothing claims it was. Main thread.
namespace murmela::LifeVoiceCaptureBridge {

// Checks the cheap conditions at once (a delegate, notes kept in the cloud, signed in); any that
// fails ends the call without a trace.
void ingestAfterVoiceHotkey(const NoteItem &note);

} // namespace murmela::LifeVoiceCaptureBridge
