#pragma once

namespace murmela {

class AppDelegate;

// The knowledge graph window in its slot: Ctrl+8, the tray's tools menu, murmela://graph and
// murmela://self/graph open it; each opening builds a new view that loads the graph again.
void installGraph(AppDelegate &app);

} // namespace murmela
