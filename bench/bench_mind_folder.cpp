/*
 * Times folder scanning, preview building, file fingerprinting and a vault rescan against real
 * files on disk. Each benchmark fetches its file tree before its timed loop, so writing the files
 * is not counted. The trees are function statics: the first call writes one, and later runs and
 * other benchmarks reuse it, so a benchmark must leave the files as it found them. The temporary
 * folders go when the statics are destroyed at exit.
 */
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "mind/ingest/FolderImport.h"
#include "mind/ingest/MindVaultWatch.h"

using namespace murmela;

namespace {

// 20,000 small supported files in 100 folders of 200, as a synced documents folder might be.
struct Tree
{
    QTemporaryDir dir;
    qint64 bytes = 0;
    QStringList files;

    Tree(int count, int fileBytes, const QString &suffix)
    {
        // One body serves the whole tree, so its files differ in path but not in content.
        const QByteArray body(fileBytes, 'm');
        for (int i = 0; i < count; ++i) {
            // Integer division groups the files: 0 to 199 go in Folder 0, and file 200 opens
            // Folder 1, which is made just before its first file is written.
            const QString folder = dir.filePath(QStringLiteral("Folder %1").arg(i / 200));
            if (i % 200 == 0)
                QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/Note %1.").arg(i) + suffix;
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(body);
            files.append(path);
            bytes += fileBytes;
        }
    }
};

Tree &folderTree()
{
    static Tree tree(20'000, 200, QStringLiteral("md"));
    return tree;
}

// 2,000 files of 128 KiB (256 MB) for the hashing rate, read from the page cache after the first pass.
Tree &hashTree()
{
    static Tree tree(2'000, 128 * 1024, QStringLiteral("pdf"));
    return tree;
}

Tree &vault()
{
    static Tree tree(10'000, 1'500, QStringLiteral("md"));
    return tree;
}

void BM_ScanAndSort20000(benchmark::State &state)
{
    const QString root = folderTree().dir.path();
    for (auto _ : state) {
        const QStringList found = FolderScan::scanRecursive(root);
        benchmark::DoNotOptimize(found);
        // A wrong count turns the result into an error, so a scan that misses files cannot pass as
        // a fast one.
        if (found.size() != 20'000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ScanAndSort20000)->Unit(benchmark::kMillisecond);

void BM_PreviewRows20000(benchmark::State &state)
{
    const QString root = folderTree().dir.path();
    for (auto _ : state)
        benchmark::DoNotOptimize(FolderImportPreviewBuilder::build(root, FolderScan::kMaxUploadBytes));
}
BENCHMARK(BM_PreviewRows20000)->Unit(benchmark::kMillisecond);

void BM_Fingerprints(benchmark::State &state)
{
    const Tree &tree = hashTree();
    for (auto _ : state) {
        for (const QString &path : tree.files)
            benchmark::DoNotOptimize(MindFileFingerprint::file(path));
    }
    // One pass counts 2,000 x 131,072 = 262,144,000 bytes, which gives a rate in bytes per second.
    state.SetBytesProcessed(state.iterations() * tree.bytes);
}
BENCHMARK(BM_Fingerprints)->Unit(benchmark::kMillisecond);

void BM_FingerprintsSmallFiles20000(benchmark::State &state)
{
    const Tree &tree = folderTree();
    for (auto _ : state) {
        for (const QString &path : tree.files)
            benchmark::DoNotOptimize(MindFileFingerprint::file(path));
    }
    state.SetItemsProcessed(state.iterations() * tree.files.size());
}
BENCHMARK(BM_FingerprintsSmallFiles20000)->Unit(benchmark::kMillisecond);

void BM_VaultRescanNoChange10000(benchmark::State &state)
{
    const QString root = vault().dir.path();
    QHash<QString, QString> known;
    // The untimed first scan, given no hashes, supplies the path-to-hash map that the timed scans
    // compare with.
    for (const auto &scanned : MindObsidianVaultWatch::scanMarkdownFiles(root, {}))
        known.insert(scanned.file.path, scanned.hash);
    for (auto _ : state) {
        const auto changed = MindObsidianVaultWatch::scanMarkdownFiles(root, known);
        if (!changed.isEmpty())
            state.SkipWithError("notes seen as changed");
    }
}
BENCHMARK(BM_VaultRescanNoChange10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
