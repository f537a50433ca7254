#pragma once

class QMessageBox;
class QWidget;

namespace murmela {

class AppUpdateChecker;

// The answer to a check for updates the user asked for: up to date, a newer version (with a
// button that opens its download), or that the service could not be reached.
namespace UpdateCheckAnswer {

/// Opens the answer over `parent` (window-modal, not waited for) and returns it.
QMessageBox *show(QWidget *parent, AppUpdateChecker &checker);

} // namespace UpdateCheckAnswer

} // namespace murmela
