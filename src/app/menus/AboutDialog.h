#pragma once

class QMessageBox;
class QWidget;

namespace murmela {

// The About window: the version, the on-device speech engine in use, the licences it comes
// under and the folders where the user's data and the log live, with a button that opens the
// data folder.
namespace AboutDialog {

/// Opens the About window over `parent` (not modal) and returns it; it deletes itself when closed.
QMessageBox *show(QWidget *parent);

} // namespace AboutDialog

} // namespace murmela
