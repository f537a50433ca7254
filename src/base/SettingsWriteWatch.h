#pragma once

#include <QString>

// Whether the settings files reach the disk. A write that fails after the file's last good one
// (or its first) posts kSettingsWriteFailedNotification once, with the file's name under "file"
// and the failure's errno (0 when not known) under "error"; later failures of the same file stay
// quiet until one of its writes succeeds again. Any thread.
namespace murmela::SettingsWriteWatch {

inline const QString kSettingsWriteFailedNotification = QStringLiteral("murmela.settings.writeFailed");

void record(const QString &path, bool written, int error = 0);

} // namespace murmela::SettingsWriteWatch
