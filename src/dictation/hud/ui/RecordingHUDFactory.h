#pragma once

#include <memory>

namespace murmela {

class ApplicationWorkspace;
class PanelWindowSupport;
class RecordingHUD;

// The application's recording HUD: the controller with its window, Qt's screens and timers.
// `workspace` finds the window of the application being dictated into; both may be null.
std::unique_ptr<RecordingHUD> createRecordingHUD(
    std::shared_ptr<ApplicationWorkspace> workspace, std::shared_ptr<PanelWindowSupport> windowSupport);

} // namespace murmela
