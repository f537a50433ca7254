#include "startup/StartupMigration.h"

#include <utility>

#include "base/MurmelaLog.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigMigration.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SQLiteConnection.h"

namespace murmela {

namespace {

class NotesStandIn final : public NotesStartup
{
public:
    bool openNotesDatabase() override { return true; }
    void runReliabilityBootstrap() override { }
};

std::shared_ptr<NotesStartup> &installedNotesStartup()
{
    static std::shared_ptr<NotesStartup> notes = std::make_shared<NotesStandIn>();
    return notes;
}

QMap<QString, std::function<void()>> &storeOpeners()
{
    static QMap<QString, std::function<void()>> openers;
    return openers;
}

QList<std::function<void()>> &deferredMaintenance()
{
    static QList<std::function<void()>> starts;
    return starts;
}

} // namespace

void StartupMigration::deferMaintenance(std::function<void()> start)
{
    if (start)
        deferredMaintenance().append(std::move(start));
}

void StartupMigration::startDeferredMaintenance()
{
    const QList<std::function<void()>> starts = std::exchange(deferredMaintenance(), {});
    for (const std::function<void()> &start : starts)
        start();
}

void StartupMigration::setStoreOpener(const QString &name, std::function<void()> open)
{
    if (open)
        storeOpeners().insert(name, std::move(open));
    else
        storeOpeners().remove(name);
}

void StartupMigration::setNotesStartup(std::shared_ptr<NotesStartup> notes)
{
    installedNotesStartup() = notes ? std::move(notes) : std::make_shared<NotesStandIn>();
}

std::shared_ptr<NotesStartup> StartupMigration::notesStartup()
{
    return installedNotesStartup();
}

std::optional<StartupMigration::Failure> StartupMigration::prepare(const ConfigStore &configStore)
{
    MurmelaSQLiteGate::markQueue();
    deferredMaintenance().clear();
    // A file found damaged while the stores hold it: every writer stops at once, and the repair
    // closes the stores around it.
    const QString database = MurmelaSQLiteBackup::databasePath();
    SQLiteConnection::stopWriters(database, false);
    MurmelaResilienceGuard::setStoreControl({
        [database](bool stopped) { SQLiteConnection::stopWriters(database, stopped); },
        [](const std::function<bool()> &repair) { return MurmelaSQLiteGate::withConnectionsClosed(repair); },
        [] { MurmelaSQLiteGate::sync([] {}); },
    });
    MurmelaResilienceGuard::bootstrap();
    // Before any database work, so that a broken configuration never triggers a backup.
    if (ConfigMigration::isCriticallyCorrupt(configStore.configDirectory())) {
        MurmelaLog::info(QStringLiteral("Startup migration: config.json and backup unreadable"));
        return Failure::configUnreadable;
    }
    return std::nullopt;
}

std::optional<StartupMigration::Failure> StartupMigration::run(const ConfigStore &configStore)
{
    if (const auto failure = prepare(configStore))
        return failure;
    // A new version's copy, taken only where a store is about to change the file's layout, and
    // then before it does; the daily renewal reads the whole file and runs off the main thread
    // once the windows are up.
    MurmelaSQLiteBackup::backupIfNeeded(MurmelaSQLiteBackup::Renewal::newVersionOnly);
    return openStores();
}

void StartupMigration::start(const ConfigStore &configStore, std::function<void(std::optional<Failure>)> opened)
{
    if (const auto failure = prepare(configStore)) {
        opened(failure);
        return;
    }
    // The copy is made beside the start; the stores open, and may migrate, once it is whole.
    if (!MurmelaSQLiteBackup::beginStartCopy()) {
        opened(openStores());
        return;
    }
    MurmelaLog::info(QStringLiteral("Startup migration: the stores open once the backup copy is made"));
    MurmelaSQLiteBackup::afterStartCopy([opened = std::move(opened)] { opened(openStores()); });
}

std::optional<StartupMigration::Failure> StartupMigration::openStores()
{
    // Both are opened before either answer is looked at.
    bool dictationAvailable = LocalDatabase::shared().isAvailable();
    const std::shared_ptr<NotesStartup> notes = installedNotesStartup();
    bool notesAvailable = notes->openNotesDatabase();
    if (dictationAvailable) {
        for (const std::function<void()> &open : std::as_const(storeOpeners()))
            open();
    }
    // A statement of the opens met damage: the writers stopped then, and the repair runs now,
    // before anything else of the start writes. The stores opened again on what it left.
    if (MurmelaResilienceGuard::repairRequested()) {
        MurmelaResilienceGuard::repairNow();
        dictationAvailable = LocalDatabase::shared().isAvailable();
        notesAvailable = notes->openNotesDatabase();
    }
    // The copy taken above, or one a quit left unchecked, becomes the backup once found sound.
    MurmelaSQLiteBackup::checkInBackground();
    if (dictationAvailable && notesAvailable) {
        notes->runReliabilityBootstrap();
        return std::nullopt;
    }
    // The notes store refuses a file for the same reasons, and says which through the refusal.
    LocalDatabase::Problem problem = LocalDatabase::shared().problem();
    if (dictationAvailable) {
        switch (SQLiteConnection::refusal(LocalDatabase::shared().databasePath())) {
        case SQLiteConnection::Refusal::inUse:
            problem = LocalDatabase::Problem::inUse;
            break;
        case SQLiteConnection::Refusal::newerLayout:
            problem = LocalDatabase::Problem::newerSchema;
            break;
        case SQLiteConnection::Refusal::none:
        case SQLiteConnection::Refusal::leftAsItIs:
            break;
        }
    }
    switch (problem) {
    case LocalDatabase::Problem::inUse:
        MurmelaLog::info(QStringLiteral("Startup migration: SQLite in use by another process"));
        return Failure::sqliteInUse;
    case LocalDatabase::Problem::newerSchema:
        MurmelaLog::info(QStringLiteral("Startup migration: SQLite schema newer than this version's, left as it is"));
        return Failure::sqliteNewerSchema;
    default:
        MurmelaLog::info(QStringLiteral("Startup migration: SQLite unavailable"));
        return Failure::sqliteUnavailable;
    }
}

} // namespace murmela
