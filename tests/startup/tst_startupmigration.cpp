/*
 * Runs StartupMigration::run against throwaway home folders and checks what it returns, which
 * files it leaves behind and what it logs. Each case builds a Launch first and a ConfigStore
 * second, so the store meets the temporary home. Launch resets the process-wide database, guard
 * and notes hook when it is built and again when it goes away. FakeNotes takes the place of the
 * notes side and records the calls it gets.
 */
#include <sys/stat.h>

#include <QtTest>

#include "base/MurmelaLog.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigStore.h"
#include "startup/StartupMigration.h"
#include "storage/LocalDatabase.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::StartupMigration;
using Failure = murmela::StartupMigration::Failure;

namespace {

QString readMigrationLog()
{
    // Lines still queued in the logger would be missing from the file. A log that cannot be opened
    // reads as empty, so a check for a message then fails.
    murmela::MurmelaLog::flush();
    QFile file(murmela::MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A failed QVERIFY returns from this helper only: the failure is recorded, but the calling
    // case runs on. Existing content is replaced, since WriteOnly alone truncates.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FakeNotes final : public murmela::NotesStartup
{
public:
    explicit FakeNotes(bool available)
        : m_available(available)
    {
    }
    bool openNotesDatabase() override
    {
        // Set even when the answer is false, so it records the attempt and not the success.
        opened = true;
        return m_available;
    }
    void runReliabilityBootstrap() override { ++bootstraps; }
    bool opened = false;
    int bootstraps = 0;

private:
    bool m_available;
};

// Each case starts as a fresh process would: a new home, no store opened yet.
struct Launch
{
    // Declared first, so it is destroyed last: the destructor body lets go of the shared database
    // while the folder still exists.
    murmela::test::TempHome home;
    std::shared_ptr<FakeNotes> notes;
    explicit Launch(bool notesAvailable = true)
        : notes(std::make_shared<FakeNotes>(notesAvailable))
    {
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
        StartupMigration::setNotesStartup(notes);
    }
    ~Launch()
    {
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
        StartupMigration::setNotesStartup(nullptr);
    }
    // An empty name gives the data folder itself, with a trailing slash.
    QString data(const QString &name) const { return home.filePath(QStringLiteral(".murmela/") + name); }
};

} // namespace

class TestStartupMigration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchOpensEmptyDatabases()
    {
        Launch launch;
        murmela::ConfigStore config;
        // An empty optional means the start may go on; otherwise the Failure says why it stopped.
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        QVERIFY(QFileInfo::exists(launch.data(QStringLiteral("murmela.sqlite"))));
        QVERIFY(murmela::LocalDatabase::shared().isAvailable());
        QVERIFY(launch.notes->opened);
        QCOMPARE(launch.notes->bootstraps, 1);
        QVERIFY(readMigrationLog().contains(QStringLiteral("Resilience: guard bootstrap")));
    }

    void furtherStoresOpenAfterTheNotes()
    {
        Launch launch;
        bool notesFirst = false;
        int opened = 0;
        StartupMigration::setStoreOpener(QStringLiteral("test"), [&] {
            notesFirst = launch.notes->opened;
            ++opened;
        });
        murmela::ConfigStore config;
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        // An empty function takes the opener out. It captures locals of this case by reference,
        // and Launch makes no call that removes openers, so it must not outlive the case. The
        // second run below then leaves the count at 1.
        StartupMigration::setStoreOpener(QStringLiteral("test"), {});
        QCOMPARE(opened, 1);
        QVERIFY(notesFirst);
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        QCOMPARE(opened, 1);
    }

    void storeMaintenanceWaitsForTheFirstWindow()
    {
        Launch launch;
        int started = 0;
        StartupMigration::setStoreOpener(
            QStringLiteral("test"), [&] { StartupMigration::deferMaintenance([&] { ++started; }); });
        murmela::ConfigStore config;
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        // The run only queued the task. The first start call below empties the queue, so the
        // second one finds nothing to do.
        QCOMPARE(started, 0);
        StartupMigration::startDeferredMaintenance();
        QCOMPARE(started, 1);
        StartupMigration::startDeferredMaintenance();
        QCOMPARE(started, 1);
        // A launch that never reached its first window leaves nothing for the next one.
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        // The run above queued a task that nobody started. With the opener gone the next run adds
        // none, so a count still at 1 shows that the run dropped the leftover; had it survived,
        // the count would be 2.
        StartupMigration::setStoreOpener(QStringLiteral("test"), {});
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        StartupMigration::startDeferredMaintenance();
        QCOMPARE(started, 1);
    }

    void filesHoldingTheUsersTextArePrivate()
    {
        // With this mask a plain file would come out as 0644 and a folder as 0755, so a strict
        // mask in the tester's shell cannot make the case pass by itself.
        const mode_t previous = ::umask(022);
        Launch launch;
        murmela::ConfigStore config;
        // Kept in a variable and checked only after the mask is restored, because a failing
        // QVERIFY returns at once and would leave the changed mask to later cases.
        const bool started = !StartupMigration::run(config).has_value();
        murmela::LocalDatabase::shared().insertHistory(
            QStringLiteral("local"), QStringLiteral("Editor"), QStringLiteral("raw"), QStringLiteral("Polished."));
        ::umask(previous);
        QVERIFY(started);
        const QFileInfo folder(launch.data(QString()));
        // Qt reports the owner's and the current user's rights as separate flags, so both sets are
        // masked out. A folder at 0700 leaves nothing; one at 0755 would leave read and execute
        // for group and others.
        QCOMPARE(folder.permissions()
                & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                    | QFile::ExeUser),
            QFile::Permissions());
        const QFileInfoList files = QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::Hidden);
        // With no files the loop below would pass without checking anything.
        QVERIFY(!files.isEmpty());
        for (const QFileInfo &file : files)
            QVERIFY2(
                (file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
                    == 0,
                qPrintable(file.fileName()));
    }

    void stopsWhenNeitherConfigurationFileDecodes()
    {
        Launch launch;
        murmela::ConfigStore config;
        // Both files are broken after the store was built, so the run has to notice what is on
        // disk now.
        writeFile(launch.data(QStringLiteral("config.json")), "{ broken");
        writeFile(launch.data(QStringLiteral("config.json.bak")), "also broken");
        QCOMPARE(StartupMigration::run(config), Failure::configUnreadable);
        const QString log = readMigrationLog();
        const qsizetype bootstrap = log.indexOf(QStringLiteral("[INFO] Resilience: guard bootstrap"));
        // indexOf gives -1 for a missing text, and without this check any position of the second
        // message would count as later.
        QVERIFY(bootstrap >= 0);
        QVERIFY(log.indexOf(QStringLiteral("[INFO] Startup migration: config.json and backup unreadable")) > bootstrap);
        // No database was opened or backed up.
        QVERIFY(!QFileInfo::exists(launch.data(QStringLiteral("murmela.sqlite"))));
        QVERIFY(!QFileInfo::exists(launch.data(QStringLiteral("murmela.sqlite.bak"))));
        QVERIFY(!launch.notes->opened);
    }

    void readableBackupIsNotAFailure()
    {
        Launch launch;
        murmela::ConfigStore config;
        // QFile::copy fails when the source is missing or the target exists, so this also shows
        // that config.json is there once the store is built.
        QVERIFY(
            QFile::copy(launch.data(QStringLiteral("config.json")), launch.data(QStringLiteral("config.json.bak"))));
        writeFile(launch.data(QStringLiteral("config.json")), "{ broken");
        QCOMPARE(StartupMigration::run(config), std::nullopt);
    }

    void unavailableNotesDatabaseStopsBeforeRecovery()
    {
        Launch launch(false);
        murmela::ConfigStore config;
        QCOMPARE(StartupMigration::run(config), Failure::sqliteUnavailable);
        // The main database did open, so the failure comes from the notes alone.
        QVERIFY(murmela::LocalDatabase::shared().isAvailable());
        QCOMPARE(launch.notes->bootstraps, 0);
        QVERIFY(readMigrationLog().contains(QStringLiteral("[INFO] Startup migration: SQLite unavailable")));
    }

    void damagedDatabaseIsRestoredBeforeTheStoresOpen()
    {
        QByteArray backup;
        {
            // A previous launch: the database exists and was backed up.
            Launch earlier;
            murmela::ConfigStore config;
            QCOMPARE(StartupMigration::run(config), std::nullopt);
            murmela::LocalDatabase::shared().insertHistory(
                QStringLiteral("local"), QStringLiteral("App"), QStringLiteral("raw"), QStringLiteral("kept"));
            // Let go before copying, since SQLite may keep recent rows in a side file that a copy
            // of the main file would miss.
            murmela::LocalDatabase::replaceShared(nullptr);
            QVERIFY(QFile::copy(
                earlier.data(QStringLiteral("murmela.sqlite")), earlier.home.filePath(QStringLiteral("backup"))));
            QFile file(earlier.home.filePath(QStringLiteral("backup")));
            QVERIFY(file.open(QIODevice::ReadOnly));
            backup = file.readAll();
        }
        Launch launch;
        murmela::ConfigStore config;
        writeFile(launch.data(QStringLiteral("murmela.sqlite.bak")), backup);
        // An SQLite file begins with a fixed header text, which these bytes lack.
        writeFile(launch.data(QStringLiteral("murmela.sqlite")), QByteArray(8192, 'x'));
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        const auto history = murmela::LocalDatabase::shared().recentHistory(10);
        // The one row comes from the backup; a newly created database would have none.
        QCOMPARE(history.size(), 1);
        QVERIFY(readMigrationLog().contains(QStringLiteral("Resilience: restored murmela.sqlite from backup")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestStartupMigration)
#include "tst_startupmigration.moc"
