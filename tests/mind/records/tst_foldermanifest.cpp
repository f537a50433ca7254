/*
 * Checks how files of a watched folder become manifest entries, and which files an answer may
 * cause to be uploaded. The first case builds a folder tree with links leading inside, outside and
 * nowhere, and the later ones read that same tree, so whatever they add they must remove. Entries
 * are made from real files, answers are decoded as JSON, and entriesToUpload() then sorts each
 * answered entry into uploads, missing or refused by comparing it with the manifest and the disk.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "mind/records/FolderManifest.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
namespace Manifest = murmela::MindClient::FolderManifest;

namespace {

// Creates missing parent folders first. Returns false if the file cannot be opened or takes fewer
// bytes than given; empty content succeeds, since 0 bytes were asked for and written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of `size` bytes that takes no disk space.
bool sparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// The fingerprint and the size of 1 need not match the file on disk. The upload cases still expect
// these entries to go through, so they test matching against the manifest, not against the
// content.
FolderManifestEntry entry(const QString &path, const QString &fingerprint = QStringLiteral("file:sha256:aa"))
{
    return {path, fingerprint, 1, std::nullopt};
}

} // namespace

class TestFolderManifest : public QObject
{
    Q_OBJECT

private:
    // Removes the whole tree when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_outside;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("watched"));
        m_outside = m_dir.filePath(QStringLiteral("outside"));
        QVERIFY(writeFile(m_root + QStringLiteral("/Reports/2024/q1.pdf"), "abc"));
        QVERIFY(writeFile(m_root + QStringLiteral("/a.txt"), "a"));
        QVERIFY(writeFile(m_root + QStringLiteral("/empty.txt"), ""));
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/sub")));
        // The outside folder is a sibling of the watched one, so a path starting with ../outside
        // really reaches an existing file, and a refusal cannot be put down to absence.
        QVERIFY(writeFile(m_outside + QStringLiteral("/id_ed25519"), "secret"));
        // QFile::link takes the target first and the new link's path second.
        QVERIFY(QFile::link(m_outside + QStringLiteral("/id_ed25519"), m_root + QStringLiteral("/out")));
        QVERIFY(QFile::link(m_outside, m_root + QStringLiteral("/outdir")));
        QVERIFY(QFile::link(m_root + QStringLiteral("/a.txt"), m_root + QStringLiteral("/in")));
        // The target is never created, so this link exists but leads nowhere.
        QVERIFY(QFile::link(m_root + QStringLiteral("/nothing"), m_root + QStringLiteral("/dangling")));
    }

    void entryOfAFile()
    {
        const QString path = m_root + QStringLiteral("/Reports/2024/q1.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The 700 milliseconds are there to be dropped: the entry gives whole seconds in UTC.
        QVERIFY(file.setFileTime(
            QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 700), QTimeZone::utc()), QFileDevice::FileModificationTime));
        // Closed before the entry is made, so that the handle is out of the way when the file is
        // read.
        file.close();
        // The root is given with a trailing slash, which must not shift or add a character in the
        // relative path.
        const auto made = Manifest::entryFor(m_root + QStringLiteral("/"), path);
        QVERIFY(made);
        QCOMPARE(made->relative_path, QStringLiteral("Reports/2024/q1.pdf"));
        // The SHA-256 of the three bytes "abc" written in initTestCase(), behind a prefix that
        // names the kind and the algorithm.
        QCOMPARE(made->content_fingerprint,
            QStringLiteral("file:sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(made->size_bytes, std::optional<qint64>(3));
        QCOMPARE(made->modified_at, std::optional<QString>(QStringLiteral("2024-05-01T09:30:00Z")));
        QCOMPARE(encodeRecordText(*made),
            QByteArray(
                R"({"content_fingerprint":"file:sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",)"
                R"("modified_at":"2024-05-01T09:30:00Z","relative_path":"Reports/2024/q1.pdf","size_bytes":3})"));
    }

    void filesWithoutAnEntry()
    {
        const QString limit = m_dir.filePath(QStringLiteral("watched/limit.bin"));
        const QString over = m_dir.filePath(QStringLiteral("watched/over.bin"));
        // The limit is inclusive: a file of exactly kMaxFileBytes gets an entry, and one byte more
        // does not.
        QVERIFY(sparseFile(limit, Manifest::kMaxFileBytes));
        QVERIFY(sparseFile(over, Manifest::kMaxFileBytes + 1));
        // The files that qualify stand between ones that do not, so the result shows both the
        // filtering and the order. The inner link is listed under its own name "in", not that of
        // its target.
        const QStringList scan {m_root + QStringLiteral("/empty.txt"), over, m_root + QStringLiteral("/out"),
            m_root + QStringLiteral("/missing.txt"), m_root + QStringLiteral("/sub"), m_root + QStringLiteral("/a.txt"),
            limit, m_root + QStringLiteral("/in")};
        QStringList paths;
        for (const FolderManifestEntry &made : Manifest::entriesFor(m_root, scan))
            paths.append(made.relative_path);
        // Empty, over 200 MiB, a link out, gone and a folder get none; the scan's order is kept.
        QCOMPARE(paths, (QStringList {QStringLiteral("a.txt"), QStringLiteral("limit.bin"), QStringLiteral("in")}));
        // Later cases use the same folder, so the two big files are taken out again.
        QFile::remove(limit);
        QFile::remove(over);
    }

    void answerDecodesWhole_data()
    {
        test::addRoundTripColumns();
        const QByteArray watch
            = R"({"id":"w","notebook_id":"n","watch_kind":"folder","target_uri":"t","cadence":"daily",)"
              R"("enabled":true,"last_status":"ok","created_at":"c","updated_at":"u"})";
        // An unfinished object that ends in a comma; each row adds its own entries and closes the
        // brace.
        const QByteArray head = R"({"watch_run_id":"r","manifest_hash":"h","manifest_changed":true,"skipped_count":2,)"
                                R"("unchanged_count":3,)";
        // An empty list must be written back as [], not left out.
        test::row("empty to_ingest", "FolderWatchRunResult", head + "\"to_ingest\":[],\"watch\":" + watch + "}");
        test::row("entries", "FolderWatchRunResult",
            head
                + R"("to_ingest":[{"relative_path":"a","content_fingerprint":"f"},{"relative_path":"b",)"
                  R"("content_fingerprint":"g","size_bytes":5,"modified_at":"m"}],"watch":)"
                + watch + "}");
        // One entry without a fingerprint fails the whole answer, so no part of a damaged list is
        // acted on.
        test::row("entry without fingerprint", "FolderWatchRunResult",
            head + R"("to_ingest":[{"relative_path":"a"}],"watch":)" + watch + "}", "");
        test::row("entry with null path", "FolderWatchRunResult",
            head + R"("to_ingest":[{"relative_path":null,"content_fingerprint":"f"}],"watch":)" + watch + "}", "");
        test::row("without watch", "FolderWatchRunResult", head + "\"to_ingest\":[]}", "");
    }

    void answerDecodesWhole()
    {
        test::checkRoundTrip({{QStringLiteral("FolderWatchRunResult"), &test::reencode<FolderWatchRunResult>}});
    }

    // Only files this manifest sent, inside the folder, leave the machine, whatever the answer names.
    void uploadsStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("answered");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("outcome"); // upload <canonical relative path>, missing, refused
        QTest::newRow("nested file") << "Reports/2024/q1.pdf" << true << "upload Reports/2024/q1.pdf";
        QTest::newRow("link that stays inside") << "in" << true << "upload a.txt";
        // Never created. A path that stays inside but has no file is missing, which is kept apart
        // from refused.
        QTest::newRow("deleted since sent") << "gone.txt" << true << "missing";
        QTest::newRow("link that leads nowhere") << "dangling" << true << "missing";
        // The file exists inside the folder, but the manifest does not list it, and that alone is
        // enough to refuse it.
        QTest::newRow("not sent") << "a.txt" << false << "refused";
        QTest::newRow("parent traversal") << "../outside/id_ed25519" << true << "refused";
        // Starts with a real subfolder: the first .. returns to the root and the second leaves it,
        // so looking only at the beginning of the path would not catch this.
        QTest::newRow("deep traversal") << "Reports/../../outside/id_ed25519" << true << "refused";
        // The data function can use m_outside because initTestCase() has already run.
        QTest::newRow("absolute") << (m_outside + QStringLiteral("/id_ed25519")) << true << "refused";
        QTest::newRow("link to a file outside") << "out" << true << "refused";
        // The last part is an ordinary file and the link is a folder above it, so checking only
        // the final name for a link would miss it.
        QTest::newRow("through a linked folder outside") << "outdir/id_ed25519" << true << "refused";
        QTest::newRow("a folder") << "sub" << true << "refused";
        // Joined to the root, an empty path names the watched folder itself.
        QTest::newRow("empty path") << "" << true << "refused";
    }

    void uploadsStayInsideTheFolder()
    {
        QFETCH(QString, answered);
        QFETCH(bool, sent);
        QFETCH(QString, outcome);
        FolderWatchRunResult answer;
        answer.to_ingest = {entry(answered)};
        // When sent is true the manifest is the answer's own list, so path and fingerprint match
        // and only the location on disk decides.
        const QList<FolderManifestEntry> manifest = sent ? answer.to_ingest : QList<FolderManifestEntry> {};
        const Manifest::UploadPlan plan = Manifest::entriesToUpload(m_root, manifest, answer);
        // Each entry lands in exactly one list, so the single check made below is enough.
        QCOMPARE(plan.uploads.size() + plan.missing.size() + plan.refused.size(), 1);
        if (outcome.startsWith(QLatin1String("upload "))) {
            QCOMPARE(plan.uploads.size(), 1);
            // The root is made canonical as well, because the temporary folder may itself lie
            // behind a link. mid(7) cuts off "upload ", so the row for "in" expects the target
            // a.txt.
            QCOMPARE(
                plan.uploads.first().path, QFileInfo(m_root).canonicalFilePath() + QLatin1Char('/') + outcome.mid(7));
        } else if (outcome == QLatin1String("missing")) {
            QCOMPARE(plan.missing.size(), 1);
        } else {
            QCOMPARE(plan.refused.size(), 1);
        }
    }

    void answerMustMatchWhatWasSent()
    {
        FolderWatchRunResult answer;
        // a.txt comes twice: once with a fingerprint that was never sent and once with the right
        // one. Only the first is refused, so the match is on path and fingerprint together, and a
        // refusal does not block the path for other entries.
        answer.to_ingest = {entry(QStringLiteral("a.txt"), QStringLiteral("file:sha256:other")),
            entry(QStringLiteral("Reports/2024/q1.pdf")), entry(QStringLiteral("a.txt"))};
        const QList<FolderManifestEntry> manifest {
            entry(QStringLiteral("a.txt")), entry(QStringLiteral("Reports/2024/q1.pdf"))};
        const Manifest::UploadPlan plan = Manifest::entriesToUpload(m_root, manifest, answer);
        QCOMPARE(plan.refused.size(), 1);
        QCOMPARE(plan.refused.first().entry.content_fingerprint, QStringLiteral("file:sha256:other"));
        QCOMPARE(plan.uploads.size(), 2);
        // Uploads follow the order of the answer, not of the manifest, which lists a.txt first.
        QVERIFY(plan.uploads.at(0).path.endsWith(QLatin1String("/Reports/2024/q1.pdf")));
        QVERIFY(plan.uploads.at(1).path.endsWith(QLatin1String("/a.txt")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestFolderManifest)
#include "tst_foldermanifest.moc"
