#pragma once

struct sqlite3;

namespace murmela {

// The health test of a connection to the shared file.
class MurmelaSQLiteMigrations final
{
public:
    MurmelaSQLiteMigrations() = delete;

    enum class Health {
        healthy,
        damaged, // not a database, a failed check, no handle
        busy, // another connection held a lock past the busy timeout: not damage
    };

    // What "PRAGMA quick_check(1);" finds on `db`, waiting for locks up to the connection's busy
    // timeout. Never logs.
    static Health check(sqlite3 *db);
    // What reading the header and the schema finds: a file that is no database, or one that
    // another connection holds, without reading the rest of it.
    static Health probe(sqlite3 *db);
    // True when the check answers "ok"; false for anything else, a busy file included.
    static bool isHealthy(sqlite3 *db);
};

} // namespace murmela
