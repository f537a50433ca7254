#pragma once

class QMessageBox;

namespace murmela {

// Opens the desktop's accessibility settings, where assistive technologies are switched on.
void openAccessibilitySettings();

// Opens the alert that accessibility must be granted again and returns at once (no nested event
// loop); its first button opens the settings. The alert deletes itself when closed.
QMessageBox *showAccessibilityRetoggleAlert();

} // namespace murmela
