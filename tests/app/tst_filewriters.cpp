/*
 * Checks that a file writer which cannot save says so and leaves the previous file as it was.
 * Setting the environment variable MURMELA_WRITE_FAILS to a file name, or a part of one, makes
 * writes to matching files fail as on a full disk. A table of writers is run through a good, a
 * refused and again a good write. Two further cases follow the settings files: one counts the
 * notices shown to the user, the other restarts this program as a child whose last write fails
 * during exit. A temporary home has to exist before any path is asked for.
 */
#include <cerrno>
#include <cstdlib>
#include <functional>

#include <QtTest>

#include <QDir>
#include <QImage>
#include <QProcess>

#include <sqlite3.h>

#include "account/AuthTokenStorage.h"
#include "base/AtomicFile.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "clipboard/ClipboardExportFile.h"
#include "dictation/audio/AudioRecorder.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/SettingsWriteNotice.h"
#include "foundation/WriteFailureReason.h"
#include "foundation/config/ConfigStore.h"
#include "meetings/store/MeetingAudioStore.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "mind/chat/MindSaveFile.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/stores/MindUnsavedNotes.h"
#include "notes/records/NoteItem.h"
#include "notes/store/NotesDraftFile.h"
#include "notes/ui/editor/NotesThumbnailCache.h"
#include "platform/NotificationScheduler.h"
#include "platform/UserNotificationCenter.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "voice/audio/VoiceAudioStore.h"

using namespace murmela;

namespace {

// One way the application writes a file: `write(n)` writes its n-th version and says whether
// it reached the disk; `path()` is the file it replaces.
struct Writer
{
    // A function and not a string, because the table is filled before the test body makes its
    // TempHome; the path may only be worked out after that.
    std::function<QString()> path;
    // The bytes must differ between versions, since the test tells an untouched file from a
    // replaced one by comparing contents.
    std::function<bool(int)> write;
};

// A file that cannot be opened also reads as empty, so a caller that needs the file to exist must
// check for that itself.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recorder WAV of `samples` 16-bit samples, each of the value `n`.
QString wavWith(int n, int samples = 800)
{
    // 800 samples make 1600 bytes, each holding n. The largest n used here is 103, which still
    // fits a signed char.
    QByteArray pcm(samples * 2, char(n));
    const QString path = QDir(Paths::cacheDir()).filePath(QStringLiteral("source-%1.wav").arg(n));
    Paths::ensureDir(Paths::cacheDir());
    // Qt's QFile knows nothing of MURMELA_WRITE_FAILS, so the source recording is written even
    // while the store's own target is refused.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(AudioRecorder::wavHeader(quint32(pcm.size())) + pcm);
    return path;
}

// Turns writers that report failure by throwing into the bool that Writer::write returns. An
// exception not derived from std::exception passes through.
bool succeeds(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString dataFile(const QString &name)
{
    Paths::ensureDir(Paths::dataDir());
    return QDir(Paths::dataDir()).filePath(name);
}

// Keeps the requests in order of arrival in place of showing them, so a test can count and read
// them.
class NoticeCenter final : public UserNotificationCenter
{
public:
    QList<UserNotificationRequest> requests;
    void add(const UserNotificationRequest &request) override { requests.append(request); }
};

} // namespace

// Needed for QTest::addColumn and QFETCH to carry a Writer. The macro specialises a Qt template
// and so must stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(Writer)

class TestFileWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each row, also when a check has returned early, so a refused write
    // cannot leak into the next one.
    void cleanup() { qunsetenv("MURMELA_WRITE_FAILS"); }

    // A full disk at any writer: the caller is told and the earlier file stays byte for byte.
    void fullDiskLeavesThePreviousFile_data()
    {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("settings file") << Writer {[] { return dataFile(QStringLiteral("state.json")); },
            [](int n) {
                // Versions 1, 2 and 3 are 9, 18 and 27 bytes long, so even their sizes differ.
                return SettingsFiles::writePrivate(dataFile(QStringLiteral("state.json")), QByteArray(n * 9, 'a'));
            }};
        QTest::newRow("user defaults") << Writer {[] { return Paths::userDefaultsFile(); },
            [](int n) {
                // The object is local to the call, so no unsaved version 2 lingers in memory when
                // version 3 is written.
                UserDefaults defaults;
                defaults.setValue(QStringLiteral("murmela.test.version"), n);
                return defaults.sync();
            }};
        QTest::newRow("config store") << Writer {[] { return dataFile(QStringLiteral("config.json")); },
            [](int n) {
                ConfigStore store;
                store.config().microphoneDeviceID = QStringLiteral("mic-%1").arg(n);
                store.persist();
                // The outcome comes from flush(), not from persist(), whose call alone does not
                // tell whether the file was written.
                return store.flush();
            }};
        QTest::newRow("meetings index") << Writer {[] { return MeetingSessionIndex::path(); },
            [](int n) {
                LocalMeetingSession session;
                session.id = QStringLiteral("meeting-%1").arg(n);
                session.title = QStringLiteral("Meeting %1").arg(n);
                return MeetingSessionIndex::upsert(session);
            }};
        QTest::newRow("meetings outbox") << Writer {[] { return MeetingOutbox::path(); },
            [](int n) {
                // An empty result from enqueue() stands for an entry that was not kept.
                return !MeetingOutbox::enqueue(
                    QStringLiteral("/recordings/%1.wav").arg(n), std::nullopt, std::nullopt, std::nullopt)
                            .isEmpty();
            }};
        QTest::newRow("meeting audio") << Writer {
            [] { return QDir(MeetingAudioStore::directory()).filePath(QStringLiteral("m.wav")); },
            [](int n) {
                const QString segment = wavWith(n);
                return succeeds([&] {
                    // Two segments go into one recording. The offset of 100 keeps their source
                    // names apart: version 2 reads source-2.wav and source-102.wav.
                    MeetingAudioStore::ingestSegments({segment, wavWith(n + 100)}, QStringLiteral("m"));
                });
            }};
        QTest::newRow("voice audio") << Writer {[] { return VoiceAudioStore::filePath(QStringLiteral("v.wav")); },
            [](int n) { return succeeds([&] { VoiceAudioStore::ingestWAV(wavWith(n), QStringLiteral("v")); }); }};
        QTest::newRow("notes drafts") << Writer {[] { return NotesDraftFile::path(); },
            [](int n) {
                NoteItem note;
                note.id = QStringLiteral("note-%1").arg(n);
                note.folderID = QStringLiteral("inbox");
                note.body = QStringLiteral("words %1").arg(n);
                // n is also the day of the month, so it has to stay within 1 to 31 for a valid
                // date.
                note.createdAt = note.updatedAt = QDateTime(QDate(2026, 1, n), QTime(9, 0), Qt::UTC);
                Paths::ensureDir(Paths::dataDir());
                return NotesDraftFile::keep(NotesDraftFile::path(), {note});
            }};
        QTest::newRow("mind unsaved notes") << Writer {[] { return MindUnsavedNotes::path(); },
            [](int n) {
                return MindUnsavedNotes::keep({QStringLiteral("note-%1").arg(n), QStringLiteral("book"),
                    QStringLiteral("t"), QStringLiteral("body %1").arg(n)});
            }};
        QTest::newRow("mind outbox") << Writer {[] { return dataFile(QStringLiteral("mind_outbox.json")); },
            [](int n) {
                // The outbox is given a pointer to the writer; declaring the writer first means it
                // is destroyed after the outbox.
                MindStoreWriter writer;
                MindOutbox outbox(dataFile(QStringLiteral("mind_outbox.json")), &writer);
                MindOutboxEntry entry;
                entry.id = QStringLiteral("entry-%1").arg(n);
                entry.text = QStringLiteral("text %1").arg(n);
                entry.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
                return outbox.appendNow(entry);
            }};
        QTest::newRow("scheduled notifications") << Writer {[] { return dataFile(QStringLiteral("scheduled.json")); },
            [](int n) {
                test::FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
                NotificationScheduler scheduler(clock, dataFile(QStringLiteral("scheduled.json")), {});
                UserNotificationRequest request;
                request.identifier = QStringLiteral("r-%1").arg(n);
                // Due on 2 January by a clock set to 1 January, so the request lies in the future
                // when it is added.
                return scheduler.add(request, clock.now().addDays(1));
            }};
        QTest::newRow("notes thumbnail") << Writer {
            [] { return QDir(Paths::cacheDir()).filePath(QStringLiteral("thumbs/a.png")); },
            [](int n) {
                QImage image(8, 8, QImage::Format_RGB32);
                // Red is 20, 40 and 60 for versions 1 to 3, which makes the stored PNGs differ.
                image.fill(QColor(n * 20, 0, 0));
                return NotesThumbnailCache(QDir(Paths::cacheDir()).filePath(QStringLiteral("thumbs")))
                    .store(QStringLiteral("a"), image);
            }};
        // The result of MindSaveFile::write converts to true on failure, hence the negation.
        QTest::newRow("mind saved file") << Writer {[] { return dataFile(QStringLiteral("answer.md")); },
            [](int n) { return !MindSaveFile::write(dataFile(QStringLiteral("answer.md")), QByteArray(n, 'm')); }};
        QTest::newRow("clipboard export") << Writer {[] { return dataFile(QStringLiteral("clipboard.json")); },
            [](int n) {
                return ClipboardExportFile::saveTo(dataFile(QStringLiteral("clipboard.json")), QByteArray(n, 'c'));
            }};
        QTest::newRow("login item") << Writer {[] { return XdgAutostartLoginItem::entryPath(); },
            [](int n) {
                // The program path is what changes between versions, and with it the text of the
                // autostart entry.
                return succeeds(
                    [&] { XdgAutostartLoginItem(QStringLiteral("/usr/bin/murmela-%1").arg(n)).registerApp(); });
            }};
        QTest::newRow("sign-in token file") << Writer {[] { return AuthTokenStorage::filePath(); },
            [](int n) {
                return AuthTokenStorage::saveToFile(
                    {QStringLiteral("access-%1").arg(n), QStringLiteral("refresh"), {}});
            }};
        // The backup is made anew for each version; only a copy that took its name counts.
        QTest::newRow("database backup") << Writer {[] { return MurmelaSQLiteBackup::backupPath(); },
            [](int n) {
                sqlite3 *db = nullptr;
                sqlite3_open(QFile::encodeName(dataFile(QStringLiteral("murmela.sqlite"))).constData(), &db);
                // Version n adds n rows of 4096 zero bytes to what is already there: 1 row after
                // the first call, 3 after the second and 6 after the third. The copies therefore
                // differ.
                const QByteArray rows = "CREATE TABLE IF NOT EXISTS t(x); INSERT INTO t VALUES(zeroblob(4096));";
                for (int i = 0; i < n; ++i)
                    sqlite3_exec(db, rows.constData(), nullptr, nullptr, nullptr);
                // Closed before the backup starts, so that this connection holds no lock on the
                // database.
                sqlite3_close(db);
                const QString version = QString::number(n);
                MurmelaSQLiteBackup::backupIfNeeded(Paths::dataDir(), version);
                // Success is read from the version noted in the shared defaults: after the refused
                // second call it must still not be "2".
                return UserDefaults::shared().stringValue(QLatin1String(MurmelaSQLiteBackup::kVersionKey)) == version;
            }};
        QTest::newRow("streamed atomic file") << Writer {[] { return dataFile(QStringLiteral("stream.bin")); },
            [](int n) {
                AtomicFile file(dataFile(QStringLiteral("stream.bin")));
                // The chain stops at the first step that fails, so commit() is reached only with
                // all 4096 + n bytes accepted. Without it the AtomicFile goes out of scope
                // uncommitted, and the test's directory listing shows whether its temporary file
                // went too.
                return file.open() && file.write(QByteArray(4096, char(n))) && file.write(QByteArray(n, 'z'))
                    && file.commit();
            }};
    }
    // Version 1 sets the state to protect, version 2 is refused, and version 3 shows that the
    // writer recovers once the disk takes data again.
    void fullDiskLeavesThePreviousFile()
    {
        QFETCH(Writer, writer);
        // Comes before any call on the writer, whose paths are resolved inside this home.
        test::TempHome home;
        QVERIFY(writer.write(1));
        const QString path = writer.path();
        const QByteArray before = bytesOf(path);
        // Without this a wrong path would pass the comparison below, as a missing file reads as
        // empty both times.
        QVERIFY(!before.isEmpty());
        // Hidden files are listed as well, so a leftover temporary file with a leading dot is
        // noticed.
        const QStringList entries = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);

        // The full name of the target, so that other files the same writer touches on the way can
        // still be written.
        qputenv("MURMELA_WRITE_FAILS", QFileInfo(path).fileName().toUtf8());
        QVERIFY2(!writer.write(2), "the caller was told it was saved");
        QCOMPARE(bytesOf(path), before);
        // No temporary file stays behind.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), entries);

        qunsetenv("MURMELA_WRITE_FAILS");
        QVERIFY(writer.write(3));
        QVERIFY(bytesOf(path) != before);
    }

    // A settings change the disk refuses is told once per file until one of its writes succeeds.
    void aSettingsWriteThatFailsIsToldOnce()
    {
        test::TempHome home;
        const auto center = std::make_shared<NoticeCenter>();
        MurmelaNotifier::setCenter(center);
        QObject context;
        SettingsWriteNotice::install(&context);
        ConfigStore store;
        UserDefaults defaults;
        // Writes both settings files. Each result is stored before they are combined, because a
        // direct && would skip the defaults whenever the config failed.
        const auto change = [&](int n) {
            store.config().microphoneDeviceID = QStringLiteral("mic-%1").arg(n);
            defaults.setValue(QStringLiteral("murmela.test.version"), n);
            store.persist();
            const bool config = store.flush();
            const bool kept = defaults.sync();
            return config && kept;
        };
        QVERIFY(change(1));

        // Both file names contain "json", so the config and the defaults are refused together.
        qputenv("MURMELA_WRITE_FAILS", "json");
        // Nothing has changed since change(1), yet persist() must still lead to a write that
        // flush() reports as failed.
        store.persist();
        QVERIFY(!store.flush());
        QVERIFY(!change(2));
        QVERIFY(!change(3));
        // The config has failed three times by now and the defaults twice: five failures, but one
        // notice for each file. The wait is there because notices may arrive through the event
        // loop.
        QTRY_COMPARE(center->requests.size(), 2);
        // One more turn of the event loop gives a surplus notice the chance to show up before the
        // count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(center->requests.size(), 2);
        const QString title = AppLanguageStore::shared().t(u"notify.settingsNotSaved.title");
        QStringList bodies;
        for (const UserNotificationRequest &request : std::as_const(center->requests)) {
            QCOMPARE(request.title, title);
            // The simulated failure has to reach the user as the reason for ENOSPC, no space left
            // on the device.
            QVERIFY2(request.body.contains(WriteFailureReason::ofErrno(ENOSPC)), qPrintable(request.body));
            bodies << request.body;
        }
        // The total of two would also fit two notices about the same file; these checks demand one
        // for each.
        QVERIFY(bodies.filter(QStringLiteral("config.json")).size() == 1);
        QVERIFY(bodies.filter(QFileInfo(Paths::userDefaultsFile()).fileName()).size() == 1);

        // A write that succeeds ends the run; the next failure is told again.
        qunsetenv("MURMELA_WRITE_FAILS");
        QVERIFY(change(4));
        // Only the config is refused this time, so the count may rise by exactly one, from 2 to 3.
        qputenv("MURMELA_WRITE_FAILS", "config.json");
        store.persist();
        QVERIFY(!store.flush());
        QTRY_COMPARE(center->requests.size(), 3);
        // The center is set for the whole process, so it is taken out again before other cases
        // run.
        MurmelaNotifier::setCenter(nullptr);
    }

    // The last settings write runs from the shared defaults' destructor, at exit, after the
    // statics made later than them are gone: its failure is still logged and the program ends
    // cleanly, with the file as its last good write left it.
    void aSettingsWriteFailingAtExitEndsCleanly()
    {
        test::TempHome home;
        QProcess child;
        // Read after the TempHome is made, so the child inherits its settings and writes into the
        // home that is examined below.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MURMELA_EXIT_WRITE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // The function name among the arguments limits the child to that one case.
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("tst_filewriters"), QStringLiteral("settingsWriteFailingAtExit")});
        // Waits up to one minute; a child that never started gives false as well.
        QVERIFY(child.waitForFinished(60000));
        // A crash in a destructor during exit shows up here as CrashExit.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QFile log(MurmelaLog::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("UserDefaults: could not write"));
        const UserDefaults::Decoded kept = UserDefaults::decodeFile(bytesOf(Paths::userDefaultsFile()));
        QVERIFY(!kept.damaged);
        // The child saved 1 and then failed to save 2, so 1 must be what the file holds.
        QCOMPARE(kept.values.value(QStringLiteral("murmela.test.atExit")).toInt(), 1);
    }
    // The child of the case above; skipped when run on its own.
    void settingsWriteFailingAtExit()
    {
        // The guard matters because the case ends the whole process: in a normal run the remaining
        // tests would never be reached.
        if (!qEnvironmentVariableIsSet("MURMELA_EXIT_WRITE_CHILD"))
            QSKIP("run by aSettingsWriteFailingAtExitEndsCleanly");
        // Made first, so destroyed last: after the watch's and the log's statics.
        UserDefaults &defaults = UserDefaults::shared();
        defaults.setValue(QStringLiteral("murmela.test.atExit"), 1);
        // If this fails the function returns, QtTest ends the child with a non-zero code, and the
        // parent sees it.
        QVERIFY(defaults.sync());
        // Using the log here creates its statics after the shared defaults, so at exit they are
        // destroyed before them.
        MurmelaLog::info(QStringLiteral("child written"));
        MurmelaLog::flush();
        qputenv("MURMELA_WRITE_FAILS", "defaults.json");
        defaults.setValue(QStringLiteral("murmela.test.atExit"), 2);
        // Left unwritten for the destructor; exit() runs it, as the end of main() would.
        std::exit(0);
    }
};

// The .moc include below is required because a class with Q_OBJECT is defined in this source file.
MURMELA_TEST_MAIN(TestFileWriters)
#include "tst_filewriters.moc"
