#pragma once

#include <QString>

#include "foundation/MurmelaResilienceGuard.h"

// What the user is told of a rebuilt or restored database, from the repair's own report.
namespace murmela::DatabaseRestoreNotice {

QString title();
// What was kept, what came from the backup of when (and where something was lost, of which
// tables), and where the damaged file is.
QString body(const MurmelaResilienceGuard::RestoreReport &report);

} // namespace murmela::DatabaseRestoreNotice
