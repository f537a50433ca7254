#pragma once

// Apart from OnnxRuntime.h, so that main() includes none of the runtime's headers.
namespace murmela::OnnxRuntime {

/// Puts in place the variables open() reads and changes, before the process starts a thread:
/// threads that read the environment without Qt's lock (Xlib's display name) can find its array
/// moved under them when a variable is added, but not when one is given a new value. Call it
/// first in main(); open() then adds none.
void prepareEnvironment();

} // namespace murmela::OnnxRuntime
