#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMap>
#include <QString>

namespace murmela {

class ConfigStore;

// What start-up needs of the notes side. The notes subsystem installs its own; until then the
// stand-in reports its database usable and has nothing to recover.
class NotesStartup
{
public:
    virtual ~NotesStartup() = default;
    // Opens the notes database (created, migrated and checked on first use); true when usable.
    virtual bool openNotesDatabase() = 0;
    // Drains the notes capture outbox and starts recovering interrupted captures.
    virtual void runReliabilityBootstrap() = 0;
};

// The storage bootstrap run first once launch has finished, before any window, monitor or timer:
// gate, guard repairs, configuration check, database backup, then both databases opened.
class StartupMigration final
{
public:
    StartupMigration() = delete;

    enum class Failure {
        configUnreadable, // config.json exists and neither it nor config.json.bak decodes
        sqliteUnavailable, // the dictation or the notes database did not open healthy
        sqliteInUse, // another process held the database locked past the busy timeout
        sqliteNewerSchema, // a newer version's database: left as it is
    };

    // Main thread, once per launch. None: start-up goes on.
    static std::optional<Failure> run(const ConfigStore &configStore);
    // The same without waiting for a new version's backup copy: that copy is made on a thread of
    // its own, and the stores open once it is whole. `opened` gets the answer on the main thread,
    // within this call when no copy is made.
    static void start(const ConfigStore &configStore, std::function<void(std::optional<Failure>)> opened);

    // Installs the notes side (nullptr goes back to the stand-in).
    static void setNotesStartup(std::shared_ptr<NotesStartup> notes);
    // The notes side installed now (the stand-in when none was).
    static std::shared_ptr<NotesStartup> notesStartup();
    // Installs, under `name`, the opening of a further store of the shared file (its tables and
    // their migration), run after the notes on every launch whose file opened; such a store keeps
    // its own failures and start-up goes on. An empty `open` removes it.
    static void setStoreOpener(const QString &name, std::function<void()> open);
    // Queues a store's open maintenance (index checks and rebuilds, which grow with the store) for
    // startDeferredMaintenance(); each run() drops what an earlier one left queued.
    static void deferMaintenance(std::function<void()> start);
    // Starts what the openers queued, once; the launch calls it after the first window is up, so
    // that the gate serves the start's own reads first.
    static void startDeferredMaintenance();

private:
    // The gate, the guard's repairs and the configuration's check.
    static std::optional<Failure> prepare(const ConfigStore &configStore);
    // Every store of the file opened, the dictation store first.
    static std::optional<Failure> openStores();
};

} // namespace murmela
