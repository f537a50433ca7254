#pragma once

#include "mind/ui/library/MindMemorySearch.h"

namespace murmela {

class AppDelegate;
class SelfSetupColumn;

// Puts the memory search, with its own field and the scope chips, into the Self window's setup
// column; a Mind hit opens the Mind window.
void placeSelfMemorySearch(AppDelegate &app, SelfSetupColumn &column);

// The Mind library's inline memory results under its toolbar field: no field, no scope chips; a
// Mind hit selects its notebook in the library.
MindMemorySearchFactory mindMemorySearchFactory(AppDelegate &app);

} // namespace murmela
