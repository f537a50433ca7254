#pragma once

#include "notes/records/NoteItem.h"

// Takes a note dictated with the voice-note hotkey into the assistant's life log, in the
// background; only the log hears of the outcome. Main thread.
namespace murmela::LifeVoiceCaptureBridge {

// Checks the cheap conditions at once (a delegate, notes kept in the cloud, signed in); any that
// fails ends the call without a trace. Otherwise the capture runs on its own.
void ingestAfterVoiceHotkey(const NoteItem &note);

} // namespace murmela::LifeVoiceCaptureBridge
