#include "foundation/WriteFailureReason.h"

#include <cerrno>

#include <sqlite3.h>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::WriteFailureReason {

QString ofErrno(int error)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return language.t(u"writeFailure.diskFull");
    case EROFS:
        return language.t(u"writeFailure.readOnlyDisk");
    case EACCES:
    case EPERM:
        return language.t(u"writeFailure.notAllowed");
    case EIO:
        return language.t(u"writeFailure.diskError");
    case EBADMSG:
        return language.t(u"writeFailure.damaged");
    case 0:
        return language.t(u"writeFailure.unknown");
    default:
        return language.t(u"writeFailure.other");
    }
}

int errnoOfSqlite(int extendedCode, int systemErrno)
{
    switch (extendedCode & 0xff) {
    case SQLITE_OK:
        return 0;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // The system's word where SQLite has one: a failed fsync on a full disk is an I/O error to
        // it. Its other codes stand on their own (a test's refused write makes no system call).
        return systemErrno != 0 ? systemErrno : (extendedCode & 0xff) == SQLITE_IOERR ? EIO : -1;
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_READONLY:
        // Opened for reading only: the file's mode, unless the system said the disk is.
        return systemErrno == EROFS ? EROFS : EACCES;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return EACCES;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return EBADMSG;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EBUSY;
    case SQLITE_NOMEM:
        return ENOMEM;
    default:
        return -1;
    }
}

QString ofSqlite(int extendedCode, int systemErrno)
{
    return ofErrno(errnoOfSqlite(extendedCode, systemErrno));
}

} // namespace murmela::WriteFailureReason
