#include "storage/MurmelaSQLiteMigrations.h"

#include <cstring>

#include <sqlite3.h>

namespace murmela {

bool MurmelaSQLiteMigrations::isHealthy(sqlite3 *db)
{
    if (!db)
        return false;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1);", -1, &statement, nullptr) != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return false;
    }
    bool healthy = false;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        healthy = text && std::strcmp(text, "ok") == 0;
    }
    sqlite3_finalize(statement);
    return healthy;
}

} // namespace murmela
