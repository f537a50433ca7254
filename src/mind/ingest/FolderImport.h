#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "mind/records/SourceRecords.h"

namespace murmela {

// One file of a folder's import preview.
struct FolderImportItem
{
    QString id; // the relative path
    QString path; // the file as the scan gave it
    QString relativePath;
    int depth = 0;
    qint64 fileSize = 0;
    QString fileExtension;
    QString formatLabel;
    QString tier;
    bool isSelected = true;
    bool isDisabled = false;
    std::optional<QString> disabledReason;
    bool hasDuplicateName = false;
    bool alreadyIndexed = false;
    bool operator==(const FolderImportItem &) const = default;
};

// Called from the scanning thread with the number of files taken so far.
using ScanProgress = std::function<void(int taken)>;

namespace FolderScan {

inline constexpr int kMaxFiles = 20'000;
inline constexpr qint64 kMaxUploadBytes = 209'715'200;

// The supported files below `folder`, sorted by full path case-insensitively under the user's
// locale. Hidden folders are searched; hidden files, ".DS_Store", "Thumbs.db", "desktop.ini",
// unsupported extensions and symbolic links (to a file or a folder) are left out, so a link never
// brings in what it points to. Throws CloudIngestError folderNotAccessible, or FolderImportError
// (20,001 of 20,000) once one more file would pass the cap. Blocking: call it off the main thread.
QStringList scanRecursive(const QString &folder, const ScanProgress &progress = {});
// The file's path below `rootPath` without a leading "/", else its name alone.
QString relativePath(const QString &file, const QString &rootPath);
// "<what> is larger than the <cap> upload limit.", sizes in the user's language.
QString overCapText(const QString &what, qint64 capBytes);

} // namespace FolderScan

namespace FolderImportPreviewBuilder {

// One row per scanned file, in the scan's order: rows over `maxUploadBytes` disabled with the
// reason, the others selected. Throws what the scan throws. Blocking.
QList<FolderImportItem> build(const QString &folder, qint64 maxUploadBytes, const ScanProgress &progress = {});
// The count of each lower-cased file name.
QHash<QString, int> duplicateNameCounts(const QStringList &files);
// The paths of the rows selected and not disabled, in row order.
QStringList selectedPaths(const QList<FolderImportItem> &items);
// Every row not disabled gets `selected`.
void setAll(QList<FolderImportItem> &items, bool selected);
// Of the enabled rows sharing a name, all but the first are deselected.
void deselectDuplicateNames(QList<FolderImportItem> &items);

struct Counts
{
    int selected = 0;
    int indexed = 0;
    int duplicates = 0;
    bool operator==(const Counts &) const = default;
};
Counts counts(const QList<FolderImportItem> &items);

} // namespace FolderImportPreviewBuilder

namespace MindFileFingerprint {

inline constexpr qint64 kHashCapBytes = 209'715'200;
inline constexpr qint64 kReadPieceBytes = 262'144;

// "file:sha256:" and the 64 lower-case hex digits of the content's SHA-256, read in 256 KiB
// pieces. Throws Error when the file cannot be opened or a read fails. Any thread.
QString file(const QString &path);
// None for a size of 0 or less, none with a log line above the cap, else file(path).
std::optional<QString> fingerprintIfNeeded(const QString &path, qint64 fileSize);

} // namespace MindFileFingerprint

namespace FolderImportPreflight {

// The non-empty text values of "content_fingerprint" in the sources' meta.
QSet<QString> indexedFingerprints(const QList<MindClient::Source> &sources);
// The rows with `alreadyIndexed` set where the file's fingerprint is indexed; disabled, empty and
// unreadable rows stay as they are. Reads nothing when `indexed` is empty. Blocking; `hashed`,
// when given, counts the rows looked at so far for a progress line.
QList<FolderImportItem> markIndexed(
    QList<FolderImportItem> items, const QSet<QString> &indexed, std::atomic<int> *hashed = nullptr);

} // namespace FolderImportPreflight

} // namespace murmela
