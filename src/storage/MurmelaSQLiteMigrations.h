#pragma once

struct sqlite3;

namespace murmela {

// The health test of a connection to the shared file.
class MurmelaSQLiteMigrations final
{
public:
    MurmelaSQLiteMigrations() = delete;

    // True when "PRAGMA quick_check(1);" answers "ok" on `db`; false for no handle, a file that
    // is not a database, a damaged one, or any failure. Never logs.
    static bool isHealthy(sqlite3 *db);
};

} // namespace murmela
