/*
 * Checks the permission bits that the file helpers leave on disk: on folders and files they
 * create, on a file saved through QSaveFile, and on existing entries tightened afterwards. Modes
 * are set up with chmod or writeFile and read back with modeOf. Tests of newly created entries
 * hold an Umask022 throughout, so a private result cannot come from a strict session mask.
 */
#include <sys/stat.h>

#include <QtTest>

#include <QSaveFile>

#include "base/Paths.h"
#include "base/PrivateFiles.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

namespace PrivateFiles = murmela::PrivateFiles;

namespace {

// Uses lstat, so a link would report its own mode and not its target's. The mask 07777 drops the
// file type and keeps the permission bits with setuid, setgid and sticky. A path that cannot be
// examined gives 0, a mode no test expects, so a missing file fails its comparison.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The chmod comes last and gives the exact mode whatever the umask. A QVERIFY that fails in here
// returns from this helper only: the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// The ordinary umask, under which files come out 0644 and folders 0755 unless made private.
class Umask022
{
public:
    // umask returns the mask it replaces, which is kept for the destructor. The mask belongs to
    // the whole process, so it must be restored even when a failing check leaves the test early.
    Umask022()
        : m_previous(::umask(022))
    {
    }
    ~Umask022() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ensureDirMakesEachMissingFolderPrivate()
    {
        Umask022 umask;
        murmela::test::TempHome home;
        const QString parent = home.filePath(QStringLiteral("existing"));
        QVERIFY(QDir().mkdir(parent));
        // Pins the existing parent at 0755, so the check further down can tell that ensureDir
        // changes only the folders it makes.
        QVERIFY(::chmod(QFile::encodeName(parent).constData(), 0755) == 0);
        QVERIFY(murmela::Paths::ensureDir(parent + QStringLiteral("/a/b")));
        QCOMPARE(modeOf(parent + QStringLiteral("/a")), mode_t(0700));
        QCOMPARE(modeOf(parent + QStringLiteral("/a/b")), mode_t(0700));
        QCOMPARE(modeOf(parent), mode_t(0755));
        QVERIFY(murmela::Paths::ensureDir(parent + QStringLiteral("/a/b")));
    }

    void createFileIsPrivateAndKeepsAnExistingFile()
    {
        Umask022 umask;
        murmela::test::TempHome home;
        const QString path = home.filePath(QStringLiteral("new.sqlite"));
        QVERIFY(PrivateFiles::createFile(path));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(QFileInfo(path).size(), 0);

        const QString existing = home.filePath(QStringLiteral("old.sqlite"));
        // 0640 is neither the private 0600 nor the 0644 the umask would give, so both a reset mode
        // and a recreated file would show.
        writeFile(existing, "kept", 0640);
        QVERIFY(PrivateFiles::createFile(existing));
        QCOMPARE(modeOf(existing), mode_t(0640));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));

        // With its parent folders missing, createFile must report failure.
        QVERIFY(!PrivateFiles::createFile(home.filePath(QStringLiteral("missing/folder/file"))));
    }

    void savedFileIsPrivateBeforeItsFirstByte()
    {
        Umask022 umask;
        murmela::test::TempHome home;
        const QString path = home.filePath(QStringLiteral("config.json"));
        // The file to be replaced starts at 0644, so 0600 after the commit shows that its old mode
        // is not carried over.
        writeFile(path, "{}", 0644);
        QSaveFile file(path);
        QVERIFY(PrivateFiles::openForWriting(file));
        // The open descriptor is the temporary file that the commit renames into place.
        struct stat info
        {
        };
        // Measured before the first write, because content written to a file still open to others
        // could be read before the mode changed.
        QVERIFY(::fstat(file.handle(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        file.write("{\"a\": 1}");
        QVERIFY(file.commit());
        QCOMPARE(modeOf(path), mode_t(0600));
    }

    void tighteningMendsWhatAnEarlierVersionLeftOpen()
    {
        Umask022 umask;
        murmela::test::TempHome home;
        // Asked for only once the TempHome is up, since the path follows the current home.
        const QString data = murmela::Paths::dataDir();
        // Under mask 022 this folder comes out 0755, so it too has something to lose.
        QVERIFY(QDir().mkpath(data + QStringLiteral("/outbox")));
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        writeFile(data + QStringLiteral("/murmela.sqlite"), "db", 0644);
        writeFile(data + QStringLiteral("/config.json"), "{}", 0664);
        QVERIFY(QDir().mkpath(murmela::Paths::logDir()));
        writeFile(murmela::Paths::logDir() + QStringLiteral("/murmela.log"), "line\n", 0644);
        // A link may point anywhere: it is not followed.
        const QString outside = home.filePath(QStringLiteral("outside.txt"));
        writeFile(outside, "x", 0644);
        QVERIFY(QFile::link(outside, data + QStringLiteral("/link")));

        PrivateFiles::tightenApplicationFolders();

        QCOMPARE(modeOf(data), mode_t(0700));
        QCOMPARE(modeOf(data + QStringLiteral("/outbox")), mode_t(0700));
        QCOMPARE(modeOf(data + QStringLiteral("/murmela.sqlite")), mode_t(0600));
        QCOMPARE(modeOf(data + QStringLiteral("/config.json")), mode_t(0600));
        QCOMPARE(modeOf(murmela::Paths::logDir()), mode_t(0700));
        QCOMPARE(modeOf(murmela::Paths::logDir() + QStringLiteral("/murmela.log")), mode_t(0600));
        // A chmod through the link would have changed this target, so its untouched 0644 shows
        // that the link was passed over.
        QCOMPARE(modeOf(outside), mode_t(0644));
    }

    // Only group and other bits go; what the owner may do is never widened.
    void tighteningNeverLoosensTheOwnersBits_data()
    {
        // The expected mode is the old one with only the owner's bits kept: 0444 & 0700 is 0400,
        // and 0775 & 0700 is 0700. A file at 0400 must not rise to 0600, nor a folder at 0500 to
        // 0700.
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("read-only file") << false << 0400 << 0400;
        QTest::newRow("read-only for all") << false << 0444 << 0400;
        QTest::newRow("executable file") << false << 0755 << 0700;
        QTest::newRow("read-only folder") << true << 0500 << 0500;
        QTest::newRow("open folder") << true << 0775 << 0700;
    }
    void tighteningNeverLoosensTheOwnersBits()
    {
        QFETCH(bool, folder);
        QFETCH(int, before);
        QFETCH(int, after);
        murmela::test::TempHome home;
        const QString data = murmela::Paths::dataDir();
        QVERIFY(QDir().mkpath(data));
        const QString path = data + QStringLiteral("/entry");
        if (folder) {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(before)) == 0);
        } else {
            writeFile(path, "x", mode_t(before));
        }
        PrivateFiles::tightenFolder(data);
        QCOMPARE(modeOf(path), mode_t(after));
        // Gives the owner full rights again, so that clearing the temporary home does not depend
        // on the row's mode.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0700) == 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
