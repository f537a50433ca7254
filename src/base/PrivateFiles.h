#pragma once

#include <QString>

class QSaveFile;

// The user's text, tokens and recordings stay readable by the user alone: folders 0700, files
// 0600, set when a file is created rather than after its first bytes are on disk.
namespace murmela::PrivateFiles {

// Creates `path` as an empty 0600 file when it does not exist; true when it exists afterwards.
// An existing file keeps its content and mode.
bool createFile(const QString &path);

// Opens `file` for writing with the temporary file made 0600 before any byte is written, so the
// committed file is private whatever the umask or the mode of the file it replaces.
bool openForWriting(QSaveFile &file);

// The folder and the entries directly inside it lose every group and other permission bit; the
// owner's bits are never added to (a read-only file stays read-only). Missing ones are skipped.
// Mends what earlier versions created with the umask's modes.
void tightenFolder(const QString &folder);

// Every folder of the application and the files in it (the data, log, state, configuration and
// support folders), as start-up mends them.
void tightenApplicationFolders();

} // namespace murmela::PrivateFiles
