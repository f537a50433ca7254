#pragma once

#include <optional>

#include <QString>

namespace murmela {

// The sources column's display.
enum class MindSourcesColumnMode { List, Graph };

// The panes' shared state that only the display uses, kept by the view beside the window model:
// the sources column's mode and selection, the library home's search query and the workspace's
// layout flags.
struct MindPaneState
{
    MindSourcesColumnMode sourcesColumnMode = MindSourcesColumnMode::List;
    std::optional<QString> selectedSourceID;
    QString mindSearchQuery;
    QString memorySearchQuery;
    bool focusMode = false;
    bool presentationMode = false;
    bool showFolderWatchSheet = false;
    QString addSourcesInitialResearchQuery;
};

} // namespace murmela
