#pragma once

namespace murmela {

// The clipboard history's tables open with the start-up migration of the shared file. Call
// before StartupMigration::run().
void installClipboardStore();

} // namespace murmela
