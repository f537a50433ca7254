/*
 * Checks the parts of ingest that need no service: format labels and tiers, folder scans, content
 * fingerprints, preview rows, hub links, synced folders and podcast feeds. The helpers at the top
 * write small files or build client records; a test then runs one function on them and compares
 * the outcome with fixed values. A slot with a twin ending in _data runs once per row of that
 * twin, and a column must be fetched under the name and type it was added with. The tests share no
 * members, and files live in temporary folders made by the test itself, so any slot can run alone.
 */
#include <QtTest>

#include <QJsonValue>

#include <fcntl.h>
#include <unistd.h>

#include "mind/ingest/FolderImport.h"
#include "mind/ingest/IngestRecords.h"
#include "mind/ingest/MindIngestFormats.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Parent folders are made first, so a nested name such as "deep/other.md" works. The default
// content is one byte, which keeps the file from being empty. The QFile closes when the helper
// returns, so a scan that follows sees the full size. A failed QVERIFY leaves this helper but not
// its caller: the test is marked as failed and runs on.
void writeFile(const QString &path, const QByteArray &bytes = QByteArrayLiteral("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Empty files by the thousand, without Qt's per-file overhead.
void touchFiles(const QString &folder, int from, int to)
{
    // ::open takes raw bytes, so the folder name has to be in the encoding the file system uses.
    const QByteArray base = QFile::encodeName(folder);
    for (int i = from; i < to; ++i) {
        const QByteArray name = base + "/f" + QByteArray::number(i) + ".txt";
        // Each descriptor is closed again within the loop, so twenty thousand files never hold
        // more than one open. The range is half-open: a call with (0, 20000) followed by one with
        // (20000, 20001) adds exactly one new file.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
}

// Keeps the order of the input, which the scan test relies on to check sorting by index.
QStringList relativeAll(const QStringList &paths, const QString &root)
{
    QStringList relative;
    for (const QString &path : paths)
        relative.append(FolderScan::relativePath(path, root));
    return relative;
}

// The fingerprint is a raw JSON value and not a string, so a test can also plant a number there
// and see it ignored.
MindClient::Source sourceWithMeta(const QString &id, const QJsonValue &fingerprint)
{
    MindClient::Source source;
    source.id = id;
    // meta is optional and has to hold a map before anything can be inserted through it.
    source.meta = QMap<QString, MindClient::JSONValue>();
    source.meta->insert(QStringLiteral("content_fingerprint"), MindClient::JSONValue::fromJson(fingerprint));
    return source;
}

// The id is put together from notebook and title, with "-" where there is no title. It has to be
// built before the title is moved into the record, or it would read a moved-from string.
MindClient::RSSFeed feed(const QString &notebook, std::optional<QString> title)
{
    MindClient::RSSFeed made;
    made.id = notebook + title.value_or(QStringLiteral("-"));
    made.notebook_id = notebook;
    made.title = std::move(title);
    return made;
}

} // namespace

class TestMindIngest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The lookup ignores case: MD, Md and md give one entry. An extension without an entry falls
    // back to its own text in capitals and tier T2, so "xyz" becomes "XYZ". A leading dot is not
    // stripped, hence ".md" counts as unknown and becomes ".MD". Empty text has no letters to show
    // and gets the label "File".
    void formatEntries_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tier");
        QTest::newRow("MD") << "MD"
                            << "Markdown"
                            << "T0";
        QTest::newRow("Md") << "Md"
                            << "Markdown"
                            << "T0";
        QTest::newRow("md") << "md"
                            << "Markdown"
                            << "T0";
        QTest::newRow("JPG") << "JPG"
                             << "JPEG"
                             << "T0";
        QTest::newRow("hpp") << "hpp"
                             << "C++ header"
                             << "T1";
        QTest::newRow("unknown") << "xyz"
                                 << "XYZ"
                                 << "T2";
        QTest::newRow("leading dot") << ".md"
                                     << ".MD"
                                     << "T2";
        QTest::newRow("empty") << ""
                               << "File"
                               << "T2";
    }

    void formatEntries()
    {
        QFETCH(QString, extension);
        QFETCH(QString, label);
        QFETCH(QString, tier);
        // Label and tier are compared as one value. The parentheses keep the comma inside the
        // braces from being read as another macro argument.
        QCOMPARE(MindIngestExtensions::formatEntry(extension), (MindIngestExtensions::FormatEntry {label, tier}));
    }

    // Ties the set to the table by numbers: 26 + 75 + 18 + 6 = 125. Adding or moving a format
    // means changing the total and the tier counts together.
    void theSetIsTheTablesKeys()
    {
        const QSet<QString> &set = MindIngestExtensions::folderSupported();
        QCOMPARE(set.size(), 125);
        QMap<QString, int> tiers;
        for (const QString &key : set) {
            QCOMPARE(key, key.toLower());
            // T2 is also the answer for unknown extensions, so a key in the set that the table
            // lacks would not fail here but push the T2 count above 18.
            ++tiers[MindIngestExtensions::formatEntry(key).tier];
        }
        QCOMPARE(tiers, (QMap<QString, int> {{u"T0"_s, 26}, {u"T1"_s, 75}, {u"T2"_s, 18}, {u"T3"_s, 6}}));
        // Archives stay out of folder scans, although the file chooser below does offer zip and
        // tar.
        for (const char *absent : {"zip", "tar", "tgz", ""})
            QVERIFY2(!set.contains(QString::fromLatin1(absent)), absent);
        QVERIFY(set.contains(QStringLiteral("dockerfile")));
    }

    // Parsing is exact. Other capitals or a blank in front give no policy instead of the nearest
    // one.
    void dedupPolicyParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("policy"); // -1 for none
        QTest::newRow("skip") << "skip" << int(MindDedupPolicy::skip);
        QTest::newRow("replace") << "replace" << int(MindDedupPolicy::replace);
        QTest::newRow("allow") << "allow" << int(MindDedupPolicy::allow);
        QTest::newRow("capital") << "Skip" << -1;
        QTest::newRow("upper") << "REPLACE" << -1;
        QTest::newRow("blank around") << " allow" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void dedupPolicyParsing()
    {
        QFETCH(QString, text);
        QFETCH(int, policy);
        const auto parsed = fromRaw<MindDedupPolicy>(text);
        QCOMPARE(parsed ? int(*parsed) : -1, policy);
        // A parsed value must also turn back into the very text it came from, as that text is what
        // goes out in a request.
        if (parsed)
            QCOMPARE(toRaw(*parsed), text);
    }

    void chooserFiltersEndWithAllFiles()
    {
        const QStringList filters = MindFileImportPolicy::nameFilters();
        QCOMPARE(filters.constLast(), QStringLiteral("All files (*)"));
        // A set drops repeats, so equal sizes mean that no filter is listed twice.
        QCOMPARE(QSet<QString>(filters.begin(), filters.end()).size(), filters.size());
        // A name, a blank, then a parenthesis that opens with a star and at least one more
        // character, as in "PDF (*.pdf)". The closing "All files (*)" has nothing after its star
        // and would not match, so the loop stops one entry early.
        const QRegularExpression shape(QStringLiteral(R"(^.+ \(\*[^()]+\)$)"));
        for (qsizetype i = 0; i + 1 < filters.size(); ++i)
            QVERIFY2(shape.match(filters.at(i)).hasMatch(), qPrintable(filters.at(i)));
        const QString all = filters.join(u' ');
        for (const char *glob : {"*.pdf", "*.md", "*.docx", "*.pptx", "*.zip", "*.tar", "*.csv", "*.png"})
            QVERIFY2(all.contains(QLatin1String(glob)), glob);
    }

    // The names cover one reason each for taking or leaving a file. Capitals in the extension do
    // not matter, a zip is left out, and Dockerfile is not taken although the set holds
    // "dockerfile". A hidden file is skipped, yet a hidden folder is entered, so .secret/inside.md
    // is found.
    void scanTakesSupportedFilesOnly()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString r = root.path();
        for (const char *name : {"a.MD", "b.Pdf", "c.zip", "Dockerfile", ".hidden.md", ".DS_Store", "Thumbs.db",
                 "desktop.ini", ".secret/inside.md", "B/x.md", "a/y.md"})
            writeFile(r + QLatin1Char('/') + QLatin1String(name));
        writeFile(outside.filePath(QStringLiteral("private.md")));
        writeFile(outside.filePath(QStringLiteral("deep/other.md")));
        // Both links lead to visible .md files that would be taken if they lay in the folder
        // itself, so being a link is the one reason for their absence.
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("private.md")), r + QStringLiteral("/linked.md")));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("deep")), r + QStringLiteral("/linkdir")));
        QVERIFY(QFileInfo(r + QStringLiteral("/linked.md")).isFile()); // what makes a plain isFile() test unsafe

        QList<int> progress;
        const QStringList found = FolderScan::scanRecursive(r, [&progress](int taken) { progress.append(taken); });
        const QStringList relative = relativeAll(found, r);
        QCOMPARE(QSet<QString>(relative.begin(), relative.end()),
            (QSet<QString> {u".secret/inside.md"_s, u"a.MD"_s, u"b.Pdf"_s, u"B/x.md"_s, u"a/y.md"_s}));
        // The set above would hide a path returned twice; the length of the list does not.
        QCOMPARE(relative.size(), 5);
        // Sorting ignores case. By character code "B" (66) comes before "a" (97), so a plain
        // comparison would put B/x.md first and fail here.
        QVERIFY2(relative.indexOf(QStringLiteral("a/y.md")) < relative.indexOf(QStringLiteral("B/x.md")),
            qPrintable(relative.join(u' ')));
        QVERIFY(relative.indexOf(QStringLiteral("a.MD")) < relative.indexOf(QStringLiteral("b.Pdf")));
        QCOMPARE(progress.constLast(), 5);

        // The root has to be an existing folder. A file and a missing path both raise an error
        // instead of giving an empty list, which would look like a folder with nothing to import.
        QVERIFY_THROWS_EXCEPTION(CloudIngestError, FolderScan::scanRecursive(r + QStringLiteral("/a.MD")));
        QVERIFY_THROWS_EXCEPTION(CloudIngestError, FolderScan::scanRecursive(r + QStringLiteral("/missing")));
    }

    // The limit is inclusive: 20,000 files still pass and one more raises the error. The same
    // folder serves both halves, so the second adds a single file.
    void scanStopsPastTwentyThousandFiles()
    {
        QTemporaryDir root;
        touchFiles(root.path(), 0, FolderScan::kMaxFiles);
        QList<int> progress;
        QCOMPARE(FolderScan::scanRecursive(root.path(), [&progress](int taken) { progress.append(taken); }).size(),
            FolderScan::kMaxFiles);
        // Progress may repeat a number but must not go back, and the last report has to equal the
        // final count.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.constLast(), FolderScan::kMaxFiles);

        touchFiles(root.path(), FolderScan::kMaxFiles, FolderScan::kMaxFiles + 1);
        try {
            FolderScan::scanRecursive(root.path());
            // Reached when the scan returns normally, which would mean that the limit did not
            // hold.
            QFAIL("no error");
        } catch (const FolderImportError &error) {
            QCOMPARE(error.found(), 20'001);
            QCOMPARE(error.limit(), 20'000);
            // Both numbers have to appear in the text with a thousands comma, apart from the plain
            // values the error carries.
            QVERIFY2(error.message().contains(QStringLiteral("20,001"))
                    && error.message().contains(QStringLiteral("20,000")),
                qPrintable(error.message()));
        }
    }

    // A fingerprint is "file:sha256:" followed by the SHA-256 of the bytes in lower-case hex. The
    // name plays no part, so two files holding "abc" share one value. Empty content has a valid
    // hash as well.
    void fingerprintOfKnownContent()
    {
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("abc.txt")), "abc");
        writeFile(root.filePath(QStringLiteral("same bytes.md")), "abc");
        writeFile(root.filePath(QStringLiteral("empty.txt")), QByteArray());
        const QString abc = MindFileFingerprint::file(root.filePath(QStringLiteral("abc.txt")));
        QCOMPARE(abc, QStringLiteral("file:sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(MindFileFingerprint::file(root.filePath(QStringLiteral("same bytes.md"))), abc);
        QCOMPARE(MindFileFingerprint::file(root.filePath(QStringLiteral("empty.txt"))),
            QStringLiteral("file:sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        // The size handed in decides, not the file on disk. Zero gives no fingerprint although
        // file() can hash an empty file, and abc.txt, three bytes long, is skipped once its size
        // is given as one past the cap.
        QVERIFY(!MindFileFingerprint::fingerprintIfNeeded(root.filePath(QStringLiteral("empty.txt")), 0));
        QVERIFY(!MindFileFingerprint::fingerprintIfNeeded(
            root.filePath(QStringLiteral("abc.txt")), MindFileFingerprint::kHashCapBytes + 1));
        QCOMPARE(MindFileFingerprint::fingerprintIfNeeded(root.filePath(QStringLiteral("abc.txt")), 3), abc);
        QVERIFY_THROWS_EXCEPTION(Error, MindFileFingerprint::file(root.filePath(QStringLiteral("missing"))));
    }

    // The cap is 10 bytes. The files lie at it (10), over it (11) and under it (4 and 3), and
    // three of the four share a name apart from capitals.
    void previewRows()
    {
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("Notes.TXT")), QByteArray(10, 'a'));
        writeFile(root.filePath(QStringLiteral("old/notes.txt")), QByteArray(11, 'b'));
        // Differs from the file before it just in capitals. Where the file system ignores case,
        // this would overwrite that file and the count of 4 below would not be reached.
        writeFile(root.filePath(QStringLiteral("old/Notes.txt")), QByteArray(4, 'c'));
        writeFile(root.filePath(QStringLiteral("a/b/c.md")), QByteArray(3, 'd'));
        QList<FolderImportItem> items = FolderImportPreviewBuilder::build(root.path(), 10);
        // Rows are looked up by relative path, so the checks below do not depend on their order.
        QHash<QString, FolderImportItem> byPath;
        for (const FolderImportItem &item : std::as_const(items))
            byPath.insert(item.relativePath, item);
        QCOMPARE(byPath.size(), 4);

        const FolderImportItem atCap = byPath.value(QStringLiteral("Notes.TXT"));
        // Exactly at the cap is still allowed, and an allowed row starts out selected.
        QVERIFY(atCap.isSelected && !atCap.isDisabled && !atCap.disabledReason);
        QCOMPARE(atCap.depth, 0);
        QCOMPARE(atCap.formatLabel, QStringLiteral("Plain text"));
        const FolderImportItem overCap = byPath.value(QStringLiteral("old/notes.txt"));
        QVERIFY(!overCap.isSelected && overCap.isDisabled && overCap.disabledReason);
        QCOMPARE(overCap.fileSize, 11);
        // Depth counts the folders above the file: two for a/b/c.md, none for a file in the root.
        QCOMPARE(byPath.value(QStringLiteral("a/b/c.md")).depth, 2);
        QVERIFY(!byPath.value(QStringLiteral("a/b/c.md")).hasDuplicateName);
        // Names are compared without folder and without regard to case. The row over the cap
        // counts as a namesake too, even though it can't be imported.
        for (const char *name : {"Notes.TXT", "old/notes.txt", "old/Notes.txt"})
            QVERIFY2(byPath.value(QString::fromLatin1(name)).hasDuplicateName, name);
        // The 3 is the selected rows: Notes.TXT, old/Notes.txt and a/b/c.md. The row over the cap
        // is not among them.
        QCOMPARE(FolderImportPreviewBuilder::counts(items), (FolderImportPreviewBuilder::Counts {3, 0, 2}));

        // Disabled stays out even when it claims to be selected.
        for (FolderImportItem &item : items)
            item.isSelected = item.isSelected || item.isDisabled;
        QVERIFY(!FolderImportPreviewBuilder::selectedPaths(items).contains(overCap.path));
        // The loop above set the flag on a disabled row, so the list is built anew before the bulk
        // changes are tried.
        const QList<FolderImportItem> fresh = FolderImportPreviewBuilder::build(root.path(), 10);
        items = fresh;
        FolderImportPreviewBuilder::setAll(items, false);
        QCOMPARE(FolderImportPreviewBuilder::counts(items).selected, 0);
        FolderImportPreviewBuilder::setAll(items, true);
        // Selecting all must give back a fresh preview exactly, which also shows that the disabled
        // row was passed over.
        QCOMPARE(items, fresh);

        // The first enabled row of a name keeps its choice; the over-cap namesake is left alone.
        FolderImportPreviewBuilder::deselectDuplicateNames(items);
        QStringList kept;
        for (const FolderImportItem &item : std::as_const(items)) {
            if (item.hasDuplicateName && item.isSelected)
                kept.append(item.relativePath);
        }
        // Two of the three namesakes are enabled, and one of them stays selected. With a/b/c.md,
        // which has no namesake, that makes the total of 2 below.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(FolderImportPreviewBuilder::counts(items).selected, 2);

        QTemporaryDir empty;
        QVERIFY(FolderImportPreviewBuilder::build(empty.path(), 10).isEmpty());
    }

    // Matching goes by content. The fingerprints of two local files are handed in as if sources
    // already held them, under ids that have nothing to do with the file names.
    void preflightMarksKnownContent()
    {
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("renamed.md")), "held");
        writeFile(root.filePath(QStringLiteral("new.md")), "fresh");
        writeFile(root.filePath(QStringLiteral("big.md")), "held too");
        const QString held = MindFileFingerprint::file(root.filePath(QStringLiteral("renamed.md")));
        const QString heldToo = MindFileFingerprint::file(root.filePath(QStringLiteral("big.md")));
        // Of five sources two yield a fingerprint. A number, an empty string and a source without
        // meta are passed over without an error.
        const QSet<QString> indexed
            = FolderImportPreflight::indexedFingerprints({sourceWithMeta(u"s1"_s, held), sourceWithMeta(u"s2"_s, 7),
                sourceWithMeta(u"s3"_s, QString()), sourceWithMeta(u"s4"_s, heldToo), MindClient::Source()});
        QCOMPARE(indexed, (QSet<QString> {held, heldToo}));

        // With a cap of 5 bytes "held" (4) and "fresh" (5) are enabled, while "held too" (8) is
        // not. That is why big.md stays unmarked although its fingerprint is in the set.
        QList<FolderImportItem> items = FolderImportPreviewBuilder::build(root.path(), 5);
        items = FolderImportPreflight::markIndexed(items, indexed);
        QHash<QString, bool> marked;
        for (const FolderImportItem &item : std::as_const(items))
            marked.insert(item.relativePath, item.alreadyIndexed);
        // big.md is over the cap of 5 bytes: disabled, so never hashed.
        QCOMPARE(marked, (QHash<QString, bool> {{u"renamed.md"_s, true}, {u"new.md"_s, false}, {u"big.md"_s, false}}));
        // With nothing to compare against, the list comes back unchanged, including the mark
        // renamed.md already has.
        QCOMPARE(FolderImportPreflight::markIndexed(items, {}), items);
    }

    // A hub that is given wins, and the API address, here just "x", then plays no part. Without
    // one the link is derived from the API address: api.example.com becomes hub.example.com and
    // the version path gives way to /mind.
    void hubLinks_data()
    {
        QTest::addColumn<std::optional<QString>>("hub");
        QTest::addColumn<QString>("api");
        QTest::addColumn<std::optional<QString>>("query");
        QTest::addColumn<QString>("link");
        const std::optional<QString> none;
        QTest::newRow("derived") << none << "https://api.example.com/v1/" << none
                                 << "https://hub.example.com/mind?id=n%201&addSources=discover";
        // Blanks alone count as not given, for the hub as well as the query, so no q is added. The
        // version path is recognised in capitals too.
        QTest::newRow("blank hub") << std::optional<QString>(QStringLiteral("  ")) << "https://api.example.com/V1"
                                   << std::optional<QString>(QStringLiteral("  "))
                                   << "https://hub.example.com/mind?id=n%201&addSources=discover";
        QTest::newRow("hub with mind") << std::optional<QString>(QStringLiteral("https://h.example/mind")) << "x"
                                       << none << "https://h.example/mind?id=n%201&addSources=discover";
        QTest::newRow("hub slash kept") << std::optional<QString>(QStringLiteral("https://h.example/")) << "x" << none
                                        << "https://h.example//mind?id=n%201&addSources=discover";
        // A host that does not start with "api." is kept as it is, with its scheme and port.
        QTest::newRow("no api host") << none << "http://localhost:8080/v1" << none
                                     << "http://localhost:8080/mind?id=n%201&addSources=discover";
        // The query is trimmed and then escaped. A bare & would end the parameter, and a bare + is
        // read as a blank by form decoding.
        QTest::newRow("plus and ampersand")
            << none << "https://api.example.com/v1" << std::optional<QString>(QStringLiteral(" C++ & x "))
            << "https://hub.example.com/mind?id=n%201&addSources=discover&q=C%2B%2B%20%26%20x";
    }

    void hubLinks()
    {
        QFETCH(std::optional<QString>, hub);
        QFETCH(QString, api);
        QFETCH(std::optional<QString>, query);
        QFETCH(QString, link);
        // The notebook id holds a blank, so each row also checks that it arrives as n%201.
        const auto url = MindCloudImport::hubDiscoverURL(hub, api, QStringLiteral("n 1"), query);
        QVERIFY(url);
        // Compared in fully encoded form, since the default text of a QUrl may show some escapes
        // decoded.
        QCOMPARE(url->toString(QUrl::FullyEncoded), link);
        const auto picker = MindCloudImport::hubCloudPickerURL(hub, api, QStringLiteral("n 1"));
        QVERIFY(picker);
        QCOMPARE(picker->query(QUrl::FullyEncoded), QStringLiteral("id=n%201&addSources=cloud"));
    }

    // Each row names the folders to create under a made-up home and under run/gvfs. An exact name
    // wins over one with a suffix, and "Google Drive" wins over "GoogleDrive". A name with a
    // suffix, such as "OneDrive - Example", still counts, but a hidden ".OneDrive" does not. The
    // local provider has no synced folder, even with Dropbox present.
    void syncedFolders_data()
    {
        QTest::addColumn<QStringList>("homeFolders");
        QTest::addColumn<QStringList>("mounts");
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("expected"); // relative to the fixture, empty for none
        QTest::newRow("dropbox at home") << QStringList {u"Dropbox"_s, u"Dropbox (Team)"_s} << QStringList()
                                         << int(CloudProvider::dropbox) << "home/Dropbox";
        QTest::newRow("dropbox by prefix") << QStringList {u"Dropbox (Team)"_s} << QStringList()
                                           << int(CloudProvider::dropbox) << "home/Dropbox (Team)";
        QTest::newRow("google drive first") << QStringList {u"GoogleDrive"_s, u"Google Drive"_s} << QStringList()
                                            << int(CloudProvider::googleDrive) << "home/Google Drive";
        QTest::newRow("googledrive alone")
            << QStringList {u"GoogleDrive"_s} << QStringList() << int(CloudProvider::googleDrive) << "home/GoogleDrive";
        QTest::newRow("onedrive business") << QStringList {u"OneDrive - Example"_s} << QStringList()
                                           << int(CloudProvider::oneDrive) << "home/OneDrive - Example";
        QTest::newRow("gvfs mount") << QStringList() << QStringList {u"google-drive:host=example.com,user=a"_s}
                                    << int(CloudProvider::googleDrive)
                                    << "run/gvfs/google-drive:host=example.com,user=a";
        QTest::newRow("nothing") << QStringList {u".OneDrive"_s} << QStringList() << int(CloudProvider::oneDrive) << "";
        QTest::newRow("local") << QStringList {u"Dropbox"_s} << QStringList() << int(CloudProvider::local) << "";
    }

    void syncedFolders()
    {
        QFETCH(QStringList, homeFolders);
        QFETCH(QStringList, mounts);
        QFETCH(int, provider);
        QFETCH(QString, expected);
        QTemporaryDir fixture;
        for (const QString &folder : homeFolders)
            QVERIFY(QDir().mkpath(fixture.filePath(QStringLiteral("home/") + folder)));
        for (const QString &mount : mounts)
            QVERIFY(QDir().mkpath(fixture.filePath(QStringLiteral("run/gvfs/") + mount)));
        // run exists in every row, but home just where a row puts a folder in it. The mount row
        // therefore also covers a home that is missing.
        QDir().mkpath(fixture.filePath(QStringLiteral("run")));
        const auto found = CloudProviders::defaultFolder(
            CloudProvider(provider), fixture.filePath(QStringLiteral("home")), fixture.filePath(QStringLiteral("run")));
        // The empty case is kept apart because filePath() of an empty name gives the fixture
        // folder itself, not an empty path.
        QCOMPARE(found.value_or(QString()), expected.isEmpty() ? QString() : fixture.filePath(expected));
    }

    // A feed counts as a podcast when its title contains "(podcast)" in lower case, at any
    // position. Left out are the feed of the other notebook, the one spelled "(Podcast)", the
    // plain blog and the one without a title. The order of the input is kept.
    void podcastsOfTheNotebook()
    {
        const QList<MindClient::RSSFeed> feeds {feed(u"n1"_s, u"Talks (podcast)"_s),
            feed(u"n2"_s, u"Other (podcast)"_s), feed(u"n1"_s, u"Blog"_s), feed(u"n1"_s, u"Shout (Podcast)"_s),
            feed(u"n1"_s, std::nullopt), feed(u"n1"_s, u"(podcast) Early"_s)};
        QStringList titles;
        for (const MindClient::RSSFeed &podcast : notebookPodcasts(feeds, QStringLiteral("n1")))
            titles.append(*podcast.title);
        QCOMPARE(titles, (QStringList {u"Talks (podcast)"_s, u"(podcast) Early"_s}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindIngest)
#include "tst_mindingest.moc"
