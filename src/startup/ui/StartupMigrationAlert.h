#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "foundation/config/ConfigMigration.h"
#include "startup/StartupMigration.h"

class QMessageBox;

namespace murmela {

// Opens a folder in the desktop's file browser; false when nothing could open it.
using FolderOpener = std::function<bool(const QString &folder)>;
bool openInFileBrowser(const QString &folder);

// The critical alert of a failed start-up: title, the failure's text, then the buttons
// "open folder" and "quit" in that order.
std::unique_ptr<QMessageBox> makeStartupMigrationAlert(StartupMigration::Failure failure);

// Shows the alert modally; "open folder" opens the data folder ~/.murmela. The caller then ends
// the application whichever button was pressed.
void showStartupMigrationFailure(StartupMigration::Failure failure, const FolderOpener &open = openInFileBrowser);

// The warning of a start that went on with settings at their defaults, naming each one; none
// when there is nothing to say.
std::unique_ptr<QMessageBox> makeStartupNotice(const ConfigMigration::LoadReport &report);
// Shows that warning without blocking the start.
void showStartupNotice(const ConfigMigration::LoadReport &report);

} // namespace murmela
