#pragma once

class QMessageBox;

namespace murmela {

// Opens the desktop's accessibility settings; where no settings program is installed, the dialog
// that says what to do instead. False in that case.
bool openAccessibilitySettings();

// Opens the alert that accessibility must be turned on and returns at once (no nested event
// loop): the first-time text when it was never on, else the text that it must be turned on again.
// Only one is open: a second call raises it. Its first button opens the settings. The alert
// deletes itself when closed.
QMessageBox *showAccessibilityRetoggleAlert();
// Closes the alert above when it is open: accessibility is on now.
void closeAccessibilityAlert();

} // namespace murmela
