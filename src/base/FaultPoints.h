#pragma once

#include <atomic>

#include <QString>

// Steps at which a test can end the process or fail a write, chosen through the environment:
// MURMELA_KILL_AT=<step> raises SIGKILL when the process reaches that step, and
// MURMELA_DISK_FULL_AFTER=<bytes> makes a recording's writes beyond that many bytes fail as a full
// disk would; MURMELA_WRITE_FAILS=<text> makes every atomic file write to a path containing that
// text fail with ENOSPC, and every SQLite statement that would write to such a file fail as
// SQLITE_FULL; MURMELA_HOLD_AT=<step> with MURMELA_HOLD_FILE=<path> keeps the thread that
// reaches that step waiting there while the file exists (and makes <path>.held as it begins to), so
// that a test can act while a background task stands at a known point. Only builds with the tests read them; others
// compile them to nothing.
namespace murmela::FaultPoints {

/// Ends the process at once (no clean-up, as a kill would) when `step` is the one named.
void killAt(const char *step);
/// Whether a recording that holds `bytes` of samples has gone past the disk's injected room.
bool diskFullAt(qint64 bytes);
/// Whether a write of the file `path` is to fail as on a full disk.
bool writeFails(const QString &path);
/// When `step` is the one named, waits while the hold file exists or until `stop` says to end.
/// Never on the main thread.
void holdAt(const char *step, const std::atomic<bool> &stop);

} // namespace murmela::FaultPoints
