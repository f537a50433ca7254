#include "app/clipboard/ClipboardInstall.h"

#include "clipboard/ClipboardDatabase.h"
#include "startup/StartupMigration.h"

namespace murmela {

void installClipboardStore()
{
    StartupMigration::setStoreOpener(QStringLiteral("clipboard"), &ClipboardDatabase::openForStartup);
}

} // namespace murmela
