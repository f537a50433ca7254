#include <semaphore>

#include <QtTest>

#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "clipboard/ClipboardDatabase.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigStore.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/capture/NotesPendingCaptures.h"
#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesDatabaseStartup.h"
#include "startup/StartupMigration.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/SQLiteFiles.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::StartupMigration;
using Failure = murmela::StartupMigration::Failure;
using murmela::test::SQLiteFiles::exec;
using murmela::test::SQLiteFiles::value;
using namespace Qt::StringLiterals;

namespace {

constexpr int kStarts = -1;

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readSharedLog()
{
    murmela::MurmelaLog::flush();
    QFile file(murmela::MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The stores of the shared file at start, as the application opens them: the dictation store,
// then the notes store, then the clipboard's.
class TestSharedFileStores : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: what the file holds before the start (after a first start made every store's
    // tables), what the start answers and logs, and whether the file stayed byte for byte.
    void aStoreOfANewerLayoutIsLeftAsItIs_data()
    {
        QTest::addColumn<QByteArray>("change"); // SQL run on the file after the first start
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("unchanged");

        // The dictation store still opens the file (its own tables are of this version's).
        QTest::newRow("newer notes layout")
            << "INSERT INTO notes_schema_version VALUES (99, 'later'); DELETE FROM note_folders;"_ba
            << int(Failure::sqliteNewerSchema) << u"read-only: its notes layout 99 is newer than this version's"_s
            << false;
        QTest::newRow("newer clipboard layout")
            << "ALTER TABLE clipboard_entries ADD COLUMN later_kind TEXT NOT NULL DEFAULT 'x';"
               "INSERT INTO clipboard_entries (id, text, text_hash, copied_at, char_count, line_count, is_sensitive)"
               " VALUES ('kept', 'a later version kept it', 'h', '2026-01-01T00:00:00Z', 1, 1, 1);"_ba
            << kStarts << u"read-only: its clipboard layout is a newer version's (columns later_kind)"_s << false;
        QTest::newRow("newer dictation schema")
            << "INSERT INTO schema_migrations VALUES (99, 'later');"_ba << int(Failure::sqliteNewerSchema)
            << u"its schema 99 is newer than this version's 1"_s << true;
    }

    void aStoreOfANewerLayoutIsLeftAsItIs()
    {
        QFETCH(QByteArray, change);
        QFETCH(int, failure);
        QFETCH(QString, told);
        QFETCH(bool, unchanged);
        murmela::test::TempHome home;
        const QString path = murmela::Paths::dataDir() + QStringLiteral("/murmela.sqlite");
        const auto start = [] {
            murmela::MurmelaResilienceGuard::resetForTesting();
            murmela::LocalDatabase::replaceShared(nullptr);
            murmela::NotesDatabase::replaceShared(nullptr);
            murmela::ClipboardDatabase::replaceShared(nullptr);
            StartupMigration::setNotesStartup(std::make_shared<murmela::NotesDatabaseStartup>());
            StartupMigration::setStoreOpener(u"clipboard"_s, &murmela::ClipboardDatabase::openForStartup);
            murmela::ConfigStore config;
            const std::optional<Failure> answered = StartupMigration::run(config);
            // The stores close their connections (and the log is folded into the file).
            murmela::ClipboardDatabase::replaceShared(nullptr);
            murmela::NotesDatabase::replaceShared(nullptr);
            murmela::LocalDatabase::replaceShared(nullptr);
            StartupMigration::setNotesStartup(nullptr);
            StartupMigration::setStoreOpener(u"clipboard"_s, {});
            return answered ? int(*answered) : kStarts;
        };
        QCOMPARE(start(), kStarts);
        QVERIFY(exec(path, "PRAGMA journal_mode=DELETE;" + change));
        const QByteArray before = bytesOf(path);

        QCOMPARE(start(), failure);
        QVERIFY2(readSharedLog().contains(told), qPrintable(readSharedLog()));
        if (unchanged)
            QCOMPARE(bytesOf(path), before);
        // The newer clipboard tables were not migrated: a migration drops such a row.
        if (change.contains("later_kind"))
            QCOMPARE(value(path, "SELECT count(*) FROM clipboard_entries WHERE id = 'kept';"), u"1"_s);
        // Nor the newer notes tables: an open of this version's seeds the system folders.
        if (change.contains("note_folders"))
            QCOMPARE(value(path, "SELECT count(*) FROM note_folders;"), u"0"_s);
        murmela::MurmelaResilienceGuard::resetForTesting();
    }

    // A capture saved while a repair holds the file is kept outside it, and stored once the repair
    // lets the writers go again.
    void aCaptureDuringARepairIsStoredAfterIt()
    {
        using Guard = murmela::MurmelaResilienceGuard;
        murmela::test::TempHome home;
        const QString path = murmela::Paths::dataDir() + QStringLiteral("/murmela.sqlite");
        Guard::resetForTesting();
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::NotesDatabase::replaceShared(nullptr);
        StartupMigration::setNotesStartup(std::make_shared<murmela::NotesDatabaseStartup>());
        murmela::ConfigStore config;
        QCOMPARE(StartupMigration::run(config), std::nullopt);
        QVERIFY(exec(path, "VACUUM INTO '" + QFile::encodeName(path) + ".bak';"));

        std::binary_semaphore rebuilt {0};
        std::binary_semaphore release {0};
        Guard::setRepairStepHookForTesting([&](Guard::RepairStep step) {
            if (step == Guard::RepairStep::rebuilt) {
                rebuilt.release();
                release.acquire();
            }
        });
        // As the application does once a repair made while it runs is over.
        int drained = 0;
        Guard::setRepairListener(
            [&drained] { drained += murmela::NotesCaptureIngest(murmela::NotesDatabase::shared()).drainOutbox(); });
        QVERIFY(murmela::MurmelaSQLiteGate::withConnectionsClosed(
            [&path] { return murmela::test::SQLiteFiles::overwriteRootPage(path, u"history"_s); }));
        QVERIFY(murmela::LocalDatabase::shared().recentHistory(10).isEmpty());
        QTRY_VERIFY(Guard::repairRunning());
        rebuilt.acquire();

        const QString inbox = QString::fromLatin1(murmela::NotesCaptureIngest::kInboxID);
        const murmela::NotesCaptureSaveResult saved = murmela::NotesCaptureIngest(murmela::NotesDatabase::shared())
                                                          .saveTextCapture(u"said while repairing"_s, inbox);
        QCOMPARE(int(saved.kind), int(murmela::NotesCaptureSaveResult::Kind::queued));
        QCOMPARE(murmela::NotesPendingCaptures::list().size(), 1);

        release.release();
        QTRY_COMPARE(drained, 1);
        QCOMPARE(value(path, "SELECT count(*) FROM notes WHERE body LIKE '%said while repairing%';"), u"1"_s);
        QVERIFY(murmela::NotesPendingCaptures::list().isEmpty());
        Guard::setRepairListener({});
        Guard::setRepairStepHookForTesting({});
        murmela::NotesDatabase::replaceShared(nullptr);
        murmela::LocalDatabase::replaceShared(nullptr);
        StartupMigration::setNotesStartup(nullptr);
        Guard::resetForTesting();
    }
};

MURMELA_TEST_MAIN(TestSharedFileStores)
#include "tst_sharedfilestores.moc"
