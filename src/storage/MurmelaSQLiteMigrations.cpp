/*
 * Steps a single statement once and sorts the outcome into healthy, damaged or busy; the full
 * check also needs the first row to read "ok", while the probe accepts any row.
 */
#include "storage/MurmelaSQLiteMigrations.h"

#include <cstring>

#include <sqlite3.h>

namespace murmela {

namespace {

MurmelaSQLiteMigrations::Health examine(sqlite3 *db, const char *sql, bool check)
{
    using Health = MurmelaSQLiteMigrations::Health;
    if (!db)
        return Health::damaged;
    // The low byte is the primary code, so an extended one still counts as a lock: 517 & 0xff is
    // 5, SQLITE_BUSY.
    const auto busy = [](int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; };
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return busy(rc) ? Health::busy : Health::damaged;
    }
    // Stands for any step that gives neither a row nor a lock, an I/O error included.
    Health health = Health::damaged;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        health = !check || (text && std::strcmp(text, "ok") == 0) ? Health::healthy : Health::damaged;
    } else if (busy(rc)) {
        health = Health::busy;
    }
    sqlite3_finalize(statement);
    return health;
}

} // namespace

MurmelaSQLiteMigrations::Health MurmelaSQLiteMigrations::check(sqlite3 *db)
{
    return examine(db, "PRAGMA quick_check(1);", true);
}

MurmelaSQLiteMigrations::Health MurmelaSQLiteMigrations::probe(sqlite3 *db)
{
    // count(*) gives a row even with no tables, so an empty database is healthy.
    return examine(db, "SELECT count(*) FROM sqlite_master;", false);
}

bool MurmelaSQLiteMigrations::isHealthy(sqlite3 *db)
{
    return check(db) == Health::healthy;
}

} // namespace murmela
