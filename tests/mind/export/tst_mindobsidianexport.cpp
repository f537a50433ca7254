/*
 * Runs the Obsidian export against real folders: zip archives built in memory are unpacked into a
 * temporary vault, then the files on disk, the returned counts and the sync state are compared
 * with fixed expectations. The front matter reader, the sync entry and the content hash are also
 * checked alone, with plain strings. Where a test exports more than once, order matters: a run
 * leaves .murmela/sync.json in the destination folder, and the next run needs it to tell its own
 * earlier files from changed ones. Each export test makes its own vault, so no files pass from one
 * to another.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "base/Error.h"
#include "mind/export/MindObsidianExport.h"
#include "support/TestMain.h"
#include "mind/MindZipFixture.h"

using namespace murmela;
using FrontMatter = std::map<QString, QString>;

// Lets QtTest carry the map in a QVariant, which addColumn and QFETCH depend on. The alias is
// needed here: written out, the comma in std::map<QString, QString> would split the macro argument
// in two.
Q_DECLARE_METATYPE(FrontMatter)

using test::makeZip;
using test::ZipEntry;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file. Comparisons with
// non-empty contents therefore also prove that the file exists; absence has to be checked with
// QFileInfo::exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing or malformed sync.json gives an empty object, so later lookups yield empty strings and
// the comparisons fail instead of crashing.
QJsonObject syncState(const QString &destination)
{
    return QJsonDocument::fromJson(readFile(destination + QStringLiteral("/.murmela/sync.json"))).object();
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills the table for the
// slot of the same name without the suffix, so the two must be renamed together.
class TestMindObsidianExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheFrontMatter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FrontMatter>("expected");
        QTest::newRow("double quotes go")
            << u"---\nmurmela_id: \"n1\"\n---\nbody"_qs << FrontMatter {{u"murmela_id"_qs, u"n1"_qs}};
        QTest::newRow("single quotes stay")
            << u"---\nmurmela_id: 'n1'\n---"_qs << FrontMatter {{u"murmela_id"_qs, u"'n1'"_qs}};
        // The separator is a colon followed by a space. Without the space the line gives no entry
        // at all, while the next row, with the space, gives an entry with an empty value.
        QTest::newRow("key and colon only") << u"---\nmurmela_id:\n---"_qs << FrontMatter {};
        QTest::newRow("key, colon, space")
            << u"---\nmurmela_id: \n---"_qs << FrontMatter {{u"murmela_id"_qs, QString()}};
        // Only the first separator splits the line: "title: a: b" gives the key "title" and the
        // value "a: b".
        QTest::newRow("value with colons") << u"---\ntitle: a: b\n---"_qs << FrontMatter {{u"title"_qs, u"a: b"_qs}};
        QTest::newRow("opening with a space") << u"--- \nmurmela_id: n1\n---"_qs << FrontMatter {};
        QTest::newRow("no closing line") << u"---\na: 1\nb: 2"_qs
                                         << FrontMatter {{u"a"_qs, u"1"_qs}, {u"b"_qs, u"2"_qs}};
        QTest::newRow("later wins") << u"---\na: 1\na: 2\n---"_qs << FrontMatter {{u"a"_qs, u"2"_qs}};
    }

    void readsTheFrontMatter()
    {
        QFETCH(QString, text);
        QFETCH(FrontMatter, expected);
        QCOMPARE(MindObsidianExport::parseFrontmatter(text), expected);
    }

    void theSyncEntryOfANote()
    {
        // The clock is passed in, so the fallback time can be compared exactly. A note's own
        // "created" value is taken as it stands; only a note without a time gets this one, written
        // in UTC.
        const QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(14, 0), Qt::UTC);
        QCOMPARE(
            MindObsidianExport::syncEntry(u"---\nmurmela_id: n1\ncreated: c\n---"_qs, now)->murmelaUpdatedAt, u"c"_qs);
        QCOMPARE(MindObsidianExport::syncEntry(u"---\nmurmela_id: n1\n---"_qs, now)->murmelaUpdatedAt,
            u"2026-12-19T14:00:00Z"_qs);
        // An id that is present but empty counts as no id, so the note gets no sync entry.
        QVERIFY(!MindObsidianExport::syncEntry(u"---\nmurmela_id: \n---"_qs, now));
        const QString hash = MindObsidianExport::contentHash(u"abc"_qs);
        QCOMPARE(hash, u"sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs);
        // Seven characters for "sha256:" and 64 hex digits for the 32 bytes of the digest.
        QCOMPARE(hash.size(), 71);
    }

    // A crafted archive: the link and the climbing entry are not written anywhere, the top
    // README is no note, a README in a folder and Plan.MD are.
    void aCraftedArchiveLandsAsIntended()
    {
        QTemporaryDir vault;
        // Two of the three brackets count as wikilinks: [[A]] and [[B|alias]]. The empty [[]] does
        // not.
        const QByteArray note = "---\nmurmela_id: n1\nupdated: u1\n---\nSee [[A]] and [[B|alias]] and [[]].";
        const QByteArray zip
            = makeZip({{u"README.md"_qs, "readme"}, {u"n.md"_qs, note}, {u"Guides/README.md"_qs, "guide"},
                {u"Plan.MD"_qs, "plan"}, {u"pic.png"_qs, "png"}, {u"secret.md"_qs, "/etc/passwd", true},
                {u"../escape.md"_qs, "out"}, {u".hidden/x.md"_qs, "h"}, {u"Guides/.obsidian"_qs, "h"}});
        QVERIFY(!zip.isEmpty());
        const auto result = MindObsidianExport::exportArchive(
            zip, u"http://api.example/v1/"_qs, u"nb"_qs, vault.path(), u"Murmela Mind"_qs);
        const QString destination = vault.filePath(u"Murmela Mind"_qs);
        QCOMPARE(result.destinationFolder, destination);
        // Counts n.md, Guides/README.md and Plan.MD. The top README.md and pic.png are written
        // too, as checked below, but do not add to the number.
        QCOMPARE(result.fileCount, 3);
        QCOMPARE(result.wikilinkCount, 2);
        QCOMPARE(readFile(destination + u"/README.md"_qs), QByteArray("readme"));
        QCOMPARE(readFile(destination + u"/Plan.MD"_qs), QByteArray("plan"));
        QCOMPARE(readFile(destination + u"/pic.png"_qs), QByteArray("png"));
        QVERIFY(!QFileInfo::exists(destination + u"/secret.md"_qs));
        QVERIFY(!QFileInfo::exists(vault.filePath(u"escape.md"_qs)));
        QVERIFY(!QFileInfo::exists(destination + u"/../escape.md"_qs));
        QVERIFY(!QFileInfo::exists(destination + u"/.hidden"_qs));
        QVERIFY(!QFileInfo::exists(destination + u"/Guides/.obsidian"_qs));
        const QJsonObject state = syncState(destination);
        QCOMPARE(state.value(u"notebook_id"_qs).toString(), u"nb"_qs);
        // The base address went in with a trailing slash and is stored without it.
        QCOMPARE(state.value(u"api_base_url"_qs).toString(), u"http://api.example/v1"_qs);
        const QJsonObject notes = state.value(u"notes"_qs).toObject();
        // Only n.md carries a murmela_id, so it alone gets an entry although other notes were
        // written. The key is the path from the vault's root, including the destination folder's
        // name.
        QCOMPARE(notes.keys(), QStringList {u"Murmela Mind/n.md"_qs});
        const QJsonObject entry = notes.value(u"Murmela Mind/n.md"_qs).toObject();
        QCOMPARE(entry.value(u"murmela_updated_at"_qs).toString(), u"u1"_qs);
        // The hash covers the whole note, front matter included, not just the body.
        QCOMPARE(
            entry.value(u"last_synced_hash"_qs).toString(), MindObsidianExport::contentHash(QString::fromUtf8(note)));
    }

    // A note the user changed since the last export is kept; an unchanged one is replaced.
    void anEditedNoteIsKept()
    {
        QTemporaryDir vault;
        const auto exportOf = [&](const QByteArray &first, const QByteArray &second) {
            return MindObsidianExport::exportArchive(
                makeZip({{u"a.md"_qs, first}, {u"b.md"_qs, second}}), u"b"_qs, u"nb"_qs, vault.path(), u"M"_qs);
        };
        // This first run records the hashes that the second compares the files on disk with.
        exportOf("---\nmurmela_id: a\n---\nv1", "---\nmurmela_id: b\n---\nv1");
        QFile edited(vault.filePath(u"M/a.md"_qs));
        QVERIFY(edited.open(QIODevice::WriteOnly));
        // The edit keeps the id line, so the note is still recognised by its id and differs only
        // in its text.
        edited.write("---\nmurmela_id: a\n---\nmy own words");
        edited.close();
        const auto result = exportOf("---\nmurmela_id: a\n---\nv2", "---\nmurmela_id: b\n---\nv2");
        QCOMPARE(result.keptEditedCount, 1);
        QCOMPARE(readFile(vault.filePath(u"M/a.md"_qs)), QByteArray("---\nmurmela_id: a\n---\nmy own words"));
        QCOMPARE(readFile(vault.filePath(u"M/b.md"_qs)), QByteArray("---\nmurmela_id: b\n---\nv2"));
        // Still told apart at the next export.
        QCOMPARE(exportOf("---\nmurmela_id: a\n---\nv3", "x").keptEditedCount, 1);
    }

    // A first export, or one after the sync state was lost, into a vault holding files of the
    // same names: the user's files stay, the export's copies go beside them; the next export
    // replaces its own copies and still leaves the user's files alone.
    void theUsersOwnFilesAreNeverReplaced_data()
    {
        QTest::addColumn<bool>("stateLost");
        QTest::newRow("first export") << false;
        QTest::newRow("sync state lost") << true;
    }

    void theUsersOwnFilesAreNeverReplaced()
    {
        QFETCH(bool, stateLost);
        QTemporaryDir vault;
        const auto exportOf = [&](const QByteArray &tides) {
            return MindObsidianExport::exportArchive(
                makeZip({{u"Tides.md"_qs, tides}, {u"README.md"_qs, "readme"}, {u"Same.md"_qs, "same"}}), u"b"_qs,
                u"nb"_qs, vault.path(), u"Murmela Mind"_qs);
        };
        const QString folder = vault.filePath(u"Murmela Mind"_qs);
        QVERIFY(QDir().mkpath(folder));
        if (stateLost) {
            exportOf("---\nmurmela_id: t\n---\nv0");
            QVERIFY(QFile::remove(folder + u"/.murmela/sync.json"_qs));
        }
        // In the row with the lost state these writes replace what the v0 export left, so both
        // rows reach the next export with the same three user files and no sync.json.
        for (const auto &[name, words] : {std::pair {u"Tides.md"_qs, QByteArray("my tides")},
                 std::pair {u"README.md"_qs, QByteArray("my readme")}, std::pair {u"Same.md"_qs, QByteArray("same")}}) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(words);
        }
        const auto first = exportOf("---\nmurmela_id: t\n---\nv1");
        // Tides.md and README.md differ from the archive and get copies beside them. Same.md
        // already holds the exact bytes of its entry, so it needs no copy and is not counted.
        QCOMPARE(first.keptBesideCount, 2);
        QCOMPARE(readFile(folder + u"/Tides.md"_qs), QByteArray("my tides"));
        QCOMPARE(readFile(folder + u"/README.md"_qs), QByteArray("my readme"));
        QCOMPARE(readFile(folder + u"/Tides (Mind).md"_qs), QByteArray("---\nmurmela_id: t\n---\nv1"));
        QCOMPARE(readFile(folder + u"/README (Mind).md"_qs), QByteArray("readme"));
        QVERIFY(!QFileInfo::exists(folder + u"/Same (Mind).md"_qs));
        const auto second = exportOf("---\nmurmela_id: t\n---\nv2");
        // Still two, because the copies are refreshed under the names they already have. Taking a
        // new name at each run would leave a "Tides (Mind 2).md" behind.
        QCOMPARE(second.keptBesideCount, 2);
        QCOMPARE(readFile(folder + u"/Tides.md"_qs), QByteArray("my tides"));
        QCOMPARE(readFile(folder + u"/Tides (Mind).md"_qs), QByteArray("---\nmurmela_id: t\n---\nv2"));
        QVERIFY(!QFileInfo::exists(folder + u"/Tides (Mind 2).md"_qs));
    }

    void aLinkInTheVaultIsReplacedNotWrittenThrough()
    {
        QTemporaryDir vault;
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(u"target.png"_qs);
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("mine");
        target.close();
        QVERIFY(QDir().mkpath(vault.filePath(u"M"_qs)));
        // Opening this path for writing would follow the link and overwrite target.png outside the
        // vault. The export has to remove the link first and put a regular file in its place.
        QVERIFY(QFile::link(outside, vault.filePath(u"M/pic.png"_qs)));
        MindObsidianExport::exportArchive(makeZip({{u"pic.png"_qs, "new"}}), u"b"_qs, u"nb"_qs, vault.path(), u"M"_qs);
        QCOMPARE(readFile(outside), QByteArray("mine"));
        QVERIFY(!QFileInfo(vault.filePath(u"M/pic.png"_qs)).isSymLink());
        QCOMPARE(readFile(vault.filePath(u"M/pic.png"_qs)), QByteArray("new"));
    }

    void notAnArchive()
    {
        QTemporaryDir vault;
        try {
            MindObsidianExport::exportArchive("<html>", u"b"_qs, u"nb"_qs, vault.path(), u"M"_qs);
            // Reached only if nothing was thrown; QFAIL records the failure and leaves the test.
            QFAIL("no error");
        } catch (const Error &error) {
            QCOMPARE(error.message(), u"invalid obsidian zip"_qs);
            QCOMPARE(error.code(), 500);
        }
        // The archive must be checked before the destination is created, so a refused export
        // leaves no empty folder in the vault.
        QVERIFY(!QFileInfo::exists(vault.filePath(u"M"_qs)));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindObsidianExport)
#include "tst_mindobsidianexport.moc"
