#pragma once

#include <QString>

// The application's folders, derived from $HOME and the XDG variables at every call so that a test
// can move them by changing the environment. Only ensureDir() creates a folder.
namespace murmela::Paths {

QString home(); // $HOME (the user's home folder)
QString dataDir(); // ~/.murmela: configuration, the shared SQLite file, outboxes, caches
QString logDir(); // $XDG_STATE_HOME/Murmela (default ~/.local/state/Murmela)
QString appSupportDir(); // $XDG_DATA_HOME/Murmela (default ~/.local/share/Murmela)
QString cacheDir(); // $XDG_CACHE_HOME/Murmela (default ~/.cache/Murmela)
QString configDir(); // $XDG_CONFIG_HOME/Murmela (default ~/.config/Murmela)
QString xdgConfigHome(); // $XDG_CONFIG_HOME (default ~/.config), e.g. for autostart entries
QString userDefaultsFile(); // configDir()/defaults.json
QString failedRecordingsDir(); // dataDir()/failed-recordings: recordings whose dictation did not finish

// Creates `path` with its missing parents, each 0700; true when it exists afterwards.
bool ensureDir(const QString &path);

// `relative` resolved below `base`; empty when it would leave `base` (absolute, "..", links out).
QString resolveInside(const QString &base, const QString &relative);

} // namespace murmela::Paths
