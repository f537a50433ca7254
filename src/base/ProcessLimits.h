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

} // namespace murmela::ProcessLimits
