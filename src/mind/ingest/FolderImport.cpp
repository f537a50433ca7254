/*
 * Turns a folder into a sorted list of supported files, then into preview items that can be
 * selected, and finds out which of them a notebook already holds. The scan feeds build, which sets
 * each item's size, depth, duplicate flag and upload limit; the selection helpers then change or
 * read those items. markIndexed hashes the items' files and looks the results up in the set that
 * indexedFingerprints gathers from the sources. Names count as duplicates by fileKey throughout,
 * so the flags and the deselection agree.
 */
#include "mind/ingest/FolderImport.h"

#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ingest/IngestRecords.h"
#include "mind/ingest/MindIngestFormats.h"

namespace murmela {

namespace {

// How often the scan reports how far it got.
constexpr int kProgressEvery = 256;

// Case is ignored, so "Thumbs.db" and "THUMBS.DB" are both left out. The scan asks for hidden
// files, and this is where names with a leading dot are dropped.
bool isSkippedName(const QString &name)
{
    if (name.startsWith(QLatin1Char('.')))
        return true;
    const QString lower = name.toLower();
    return lower == QLatin1String("thumbs.db") || lower == QLatin1String("desktop.ini");
}

// "/a/B/Note.MD" gives "note.md". Without a slash lastIndexOf returns -1, so mid starts at 0 and
// the whole string is kept.
QString fileKey(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.mid(slash + 1).toLower();
}

// Decimal units with one decimal in the app's language: 1500000 bytes read "1.5 MB" in English.
QString fileSizeText(qint64 bytes)
{
    return QLocale(toRaw(AppLanguageStore::shared().current())).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString logSize(const QString &path, qint64 size)
{
    return QFileInfo(path).fileName() + QLatin1Char(' ') + QString::number(size) + QLatin1Char('B');
}

// Frees the context on every way out of the hashing, thrown errors included; freeing a null
// context does nothing.
struct DigestContext
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

// Closes the descriptor when the scope ends, also on a throw. 0 is a valid descriptor, so -1 marks
// that nothing was opened.
struct OpenFile
{
    int descriptor = -1;
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

} // namespace

QStringList FolderScan::scanRecursive(const QString &folder, const ScanProgress &progress)
{
    const QFileInfo root(folder);
    if (!root.exists() || !root.isDir())
        throw CloudIngestError(CloudIngestError::Kind::folderNotAccessible);
    const QSet<QString> &supported = MindIngestExtensions::folderSupported();
    QStringList taken;
    // Without FollowSymlinks a linked folder is not entered; NoSymLinks leaves out linked files.
    QDirIterator it(
        root.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile() || isSkippedName(info.fileName()))
            continue;
        // The suffix is what follows the last dot, lowered before the lookup: "Report.PDF" is
        // looked up as "pdf".
        if (!supported.contains(info.suffix().toLower()))
            continue;
        // Tested before the append, so exactly kMaxFiles files are accepted and the next supported
        // one ends the scan with an error instead of a shortened list. Unsupported files do not
        // count.
        if (taken.size() == kMaxFiles) {
            MurmelaLog::error(QStringLiteral("Mind folder [scan] cap exceeded 20000 in ") + folder);
            throw FolderImportError(kMaxFiles + 1, kMaxFiles);
        }
        taken.append(info.filePath());
        if (progress && taken.size() % kProgressEvery == 0)
            progress(int(taken.size()));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Indices are sorted rather than paths, so that position i keeps naming the same entry in
    // `taken` and in the keys made from it.
    std::vector<int> order(taken.size());
    std::iota(order.begin(), order.end(), 0);
    if (collator.locale().language() == QLocale::C) {
        // The C collator's keys keep case. Folded once: folding inside each comparison was most of
        // the scan's time.
        QStringList folded;
        folded.reserve(taken.size());
        for (const QString &path : std::as_const(taken))
            folded.append(path.toCaseFolded());
        // Paths that differ only in case, such as "A.md" and "a.md", compare equal here; the
        // stable sort leaves them in the order the iterator found them.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return folded.at(a) < folded.at(b); });
    } else {
        // Keys made once: comparing through the collator 300,000 times costs more than the scan.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(taken.size());
        for (const QString &path : std::as_const(taken))
            keys.push_back(collator.sortKey(path));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    }
    QStringList sorted;
    sorted.reserve(taken.size());
    for (int index : order)
        sorted.append(taken.at(index));
    // Gives the exact total, since the loop reports only at multiples of kProgressEvery; an empty
    // folder reports 0.
    if (progress)
        progress(int(sorted.size()));
    MurmelaLog::info(
        QStringLiteral("Mind folder [scan] found %1 supported files in %2").arg(sorted.size()).arg(root.fileName()));
    return sorted;
}

// With the root "/d/notes", "/d/notes/a/b.md" gives "a/b.md". The slash at the end of the prefix
// keeps "/d/notes2/b.md" from matching, so that path gives just "b.md".
QString FolderScan::relativePath(const QString &file, const QString &rootPath)
{
    const QString path = QDir::cleanPath(file);
    const QString prefix = QDir::cleanPath(rootPath) + QLatin1Char('/');
    if (path.startsWith(prefix))
        return path.mid(prefix.size());
    return QFileInfo(path).fileName();
}

QString FolderScan::overCapText(const QString &what, qint64 capBytes)
{
    return AppLanguageStore::fillPlaceholders(
        AppLanguageStore::shared().t(u"mind.folderPreview.overCap"), {what, fileSizeText(capBytes)});
}

QList<FolderImportItem> FolderImportPreviewBuilder::build(
    const QString &folder, qint64 maxUploadBytes, const ScanProgress &progress)
{
    const QStringList files = FolderScan::scanRecursive(folder, progress);
    const QString root = QFileInfo(folder).absoluteFilePath();
    // Counted over the whole list first, because the first of two equal names must be flagged
    // before the loop reaches the second.
    const QHash<QString, int> names = duplicateNameCounts(files);
    QList<FolderImportItem> items;
    items.reserve(files.size());
    for (const QString &path : files) {
        FolderImportItem item;
        item.path = path;
        item.relativePath = FolderScan::relativePath(path, root);
        // Each path under the root is found once, so the relative path can serve as the item's id.
        item.id = item.relativePath;
        const QFileInfo info(path);
        item.fileExtension = info.suffix().toLower();
        const auto format = MindIngestExtensions::formatEntry(item.fileExtension);
        item.formatLabel = format.label;
        item.tier = format.tier;
        item.fileSize = std::max<qint64>(info.size(), 0);
        item.hasDuplicateName = names.value(fileKey(path)) > 1;
        // A file of exactly the limit stays selectable. Disabling is what makes this last: setAll
        // and selectedPaths both go by isDisabled, so selecting everything does not bring the file
        // back.
        if (item.fileSize > maxUploadBytes) {
            item.isSelected = false;
            item.isDisabled = true;
            item.disabledReason = FolderScan::overCapText(fileSizeText(item.fileSize), maxUploadBytes);
        }
        // The number of folders above the file: "a/b/c.md" splits into three parts and gets 2,
        // "c.md" gets 0.
        item.depth = std::max<int>(int(item.relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts).size()) - 1, 0);
        items.append(std::move(item));
    }
    return items;
}

QHash<QString, int> FolderImportPreviewBuilder::duplicateNameCounts(const QStringList &files)
{
    QHash<QString, int> counts;
    for (const QString &path : files)
        ++counts[fileKey(path)];
    return counts;
}

QStringList FolderImportPreviewBuilder::selectedPaths(const QList<FolderImportItem> &items)
{
    QStringList paths;
    for (const FolderImportItem &item : items) {
        if (item.isSelected && !item.isDisabled)
            paths.append(item.path);
    }
    return paths;
}

void FolderImportPreviewBuilder::setAll(QList<FolderImportItem> &items, bool selected)
{
    for (FolderImportItem &item : items) {
        if (!item.isDisabled)
            item.isSelected = selected;
    }
}

// The first enabled item of each name keeps its selection as it is and later ones are deselected;
// nothing is ever selected here. Disabled items do not claim a name: if "a/x.pdf" is disabled,
// "b/x.pdf" is kept and "c/x.pdf" is deselected.
void FolderImportPreviewBuilder::deselectDuplicateNames(QList<FolderImportItem> &items)
{
    QSet<QString> seen;
    for (FolderImportItem &item : items) {
        if (item.isDisabled || !item.hasDuplicateName)
            continue;
        const QString key = fileKey(item.path);
        if (seen.contains(key))
            item.isSelected = false;
        else
            seen.insert(key);
    }
}

// The conditions add 0 or 1. `indexed` has no test for disabled items, as markIndexed never marks
// one.
FolderImportPreviewBuilder::Counts FolderImportPreviewBuilder::counts(const QList<FolderImportItem> &items)
{
    Counts counts;
    for (const FolderImportItem &item : items) {
        counts.selected += item.isSelected && !item.isDisabled;
        counts.indexed += item.alreadyIndexed;
        counts.duplicates += item.hasDuplicateName && !item.isDisabled;
    }
    return counts;
}

// Reads piece by piece, so memory use does not grow with the file. Failures are thrown, and the
// two scope guards release the descriptor and the digest.
QString MindFileFingerprint::file(const QString &path)
{
    OpenFile file;
    file.descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file.descriptor < 0)
        throw Error(QStringLiteral("Murmela"), 3, QStringLiteral("Cannot read ") + QFileInfo(path).fileName());
    DigestContext digest;
    if (!digest.context || EVP_DigestInit_ex(digest.context, EVP_sha256(), nullptr) != 1)
        throw Error(QStringLiteral("Murmela"), 6, QStringLiteral("SHA-256 is not available"));
    QByteArray piece(kReadPieceBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t read = ::read(file.descriptor, piece.data(), size_t(piece.size()));
        if (read < 0) {
            // A signal interrupted the call before any byte was read, so reading again loses
            // nothing.
            if (errno == EINTR)
                continue;
            throw Error(QStringLiteral("Murmela"), 4, QStringLiteral("Reading failed: ") + QFileInfo(path).fileName());
        }
        if (read == 0)
            break;
        // A read may return less than a full piece; only the bytes it delivered are hashed, not
        // the rest of the buffer.
        EVP_DigestUpdate(digest.context, piece.constData(), size_t(read));
    }
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest.context, bytes, &length);
    // SHA-256 yields 32 bytes, so the prefix is followed by 64 lower-case hex digits. markIndexed
    // looks the whole string up in the sources' fingerprints, so the prefix and the letter case
    // must match theirs exactly.
    return QStringLiteral("file:sha256:")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), int(length)).toHex());
}

// No value means the file was not hashed, being empty or over the cap; a file that cannot be read
// throws from file() instead.
std::optional<QString> MindFileFingerprint::fingerprintIfNeeded(const QString &path, qint64 fileSize)
{
    if (fileSize <= 0)
        return std::nullopt;
    if (fileSize > kHashCapBytes) {
        MurmelaLog::info(QStringLiteral("Mind folder [preflight] skip hash over cap ") + logSize(path, fileSize));
        return std::nullopt;
    }
    return file(path);
}

// Sources without meta, and values that are missing, empty or not strings, add nothing; equal
// fingerprints of several sources become one entry.
QSet<QString> FolderImportPreflight::indexedFingerprints(const QList<MindClient::Source> &sources)
{
    QSet<QString> indexed;
    for (const MindClient::Source &source : sources) {
        if (!source.meta)
            continue;
        const auto found = source.meta->constFind(QStringLiteral("content_fingerprint"));
        if (found == source.meta->constEnd() || !found->toJson().isString())
            continue;
        const QString value = found->toJson().toString();
        if (!value.isEmpty())
            indexed.insert(value);
    }
    return indexed;
}

QList<FolderImportItem> FolderImportPreflight::markIndexed(
    QList<FolderImportItem> items, const QSet<QString> &indexed, std::atomic<int> *hashed)
{
    // With nothing to compare against no file is read, and `hashed` is not advanced either.
    if (indexed.isEmpty())
        return items;
    for (FolderImportItem &item : items) {
        // Counted before the checks below, so disabled, empty and oversized items count too and
        // the number ends at the size of the list. Being atomic, it can be read from another
        // thread during the pass.
        if (hashed)
            ++*hashed;
        if (item.isDisabled || item.fileSize <= 0)
            continue;
        if (item.fileSize > MindFileFingerprint::kHashCapBytes) {
            MurmelaLog::info(
                QStringLiteral("Mind folder [preflight] skip hash over cap ") + logSize(item.path, item.fileSize));
            continue;
        }
        try {
            if (indexed.contains(MindFileFingerprint::file(item.path)))
                item.alreadyIndexed = true;
        } catch (const std::exception &) {
            // An unreadable file stays unmarked; the upload reports it if it is chosen.
        }
    }
    MurmelaLog::info(QStringLiteral("Mind folder [preflight] indexed check done items=%1").arg(items.size()));
    return items;
}

} // namespace murmela
