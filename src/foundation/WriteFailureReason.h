#pragma once

#include <QString>

// Why a write failed, in the words the notices put in their parentheses. A full disk is said to
// be full only when the system said so; every other failure is named as what it was.
namespace murmela::WriteFailureReason {

// The text for an errno value; 0 (the cause not known) has words of its own.
QString ofErrno(int error);

// The errno an SQLite extended result code stands for: for an I/O error the system's own
// (`systemErrno`, sqlite3_system_errno) where SQLite kept one, else the closest of the code
// itself; 0 for no failure, -1 for one no errno names.
int errnoOfSqlite(int extendedCode, int systemErrno = 0);

// The text for an SQLite extended result code (see errnoOfSqlite).
QString ofSqlite(int extendedCode, int systemErrno = 0);

} // namespace murmela::WriteFailureReason
