#pragma once

namespace murmela::ProcessLimits {

// Raises this process's soft limit of open descriptors to its hard limit, so that a flood of
// connections from another local program cannot exhaust them before the listeners' own caps
// act. The soft limit afterwards.
long raiseOpenFileLimit();

// Makes the file-creation mask deny at least write to group and others (022), keeping any
// stricter mask the session gave: the files other programs write for us (desktop databases, a
// runtime's caches) take it from here. Call first in main, before any thread. The mask afterwards.
unsigned restrictFileModes();

// Gives Qt's shared thread pool threads beyond one per core: the raster paint engine splits a
// large fill over that pool and waits for the pieces, so long jobs there (a speech model's load)
// as many as the cores held every paint of the main thread, and its event loop, until they ended.
// Call once the application exists. The pool's limit afterwards.
int spareSharedPoolThreads();

} // namespace murmela::ProcessLimits
