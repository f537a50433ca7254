#pragma once

#include <QList>

#include "sync/WholeListSync.h"

namespace murmela {

class AppDelegate;

// The voice library's store handed to the start-up migration, which opens it; once it is open
// its services go to the dictation's result routing and to the voice sync. The workflow store is
// installed at once (it needs no store of the shared file).
void installVoiceStore();

// The store opener the start-up migration runs: opens the store of this home's file, moves cloud
// keys an earlier version kept in the user defaults into it, and installs the services.
void openVoiceStore();

// The launch's passes after the notes' outbox replay, one after another on a worker thread: the
// day's voice notes, the one history backfill, the audio retention.
void startVoiceLibraryLaunchPasses();

// Waits until passes started above have ended, as the delegate goes.
void waitForVoiceLibraryLaunchPasses();

// The enabled workflows, for the coordinator and the tray's Workflows submenu; none without the
// store.
QList<VoiceWorkflow> enabledVoiceWorkflows();

// The coordinator runs the workflows of the store.
void connectVoiceWorkflows(AppDelegate &app);

} // namespace murmela
