/*
 * Builds fingerprinted entries for the files of a folder and later sorts the service's answer into
 * what to upload. entriesFor() comes first; the list that was sent then goes to entriesToUpload(),
 * which puts each requested entry into exactly one of uploads, refused or missing. Both steps
 * judge containment by isInside() on paths with symlinks resolved.
 */
#include "mind/records/FolderManifest.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace murmela::MindClient::FolderManifest {

namespace {

// Works on the path text: makes it absolute and removes "." and "..", but follows no symlink.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Expects canonical paths, which Qt gives as empty for a file that does not exist. The added slash
// keeps "/data/ab" out of the root "/data/a"; the root "/" already ends in one.
bool isInside(const QString &canonicalRoot, const QString &canonicalPath)
{
    return !canonicalRoot.isEmpty() && !canonicalPath.isEmpty()
        && (canonicalRoot == QLatin1String("/") ? canonicalPath.startsWith(canonicalRoot)
                                                : canonicalPath.startsWith(canonicalRoot + QLatin1Char('/')));
}

std::optional<QString> fingerprint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end in pieces, so the file is not held in memory whole, and returns
    // false on a read error.
    if (!hash.addData(&file))
        return std::nullopt;
    return QStringLiteral("file:sha256:") + QString::fromLatin1(hash.result().toHex());
}

} // namespace

std::optional<FolderManifestEntry> entryFor(const QString &root, const QString &filePath)
{
    const QString rootPath = standardized(root);
    const QString path = standardized(filePath);
    const QFileInfo info(path);
    if (!isInside(QFileInfo(rootPath).canonicalFilePath(), info.canonicalFilePath()) || !info.isFile())
        return std::nullopt;
    const qint64 size = info.size();
    // Empty files get no entry; one of exactly kMaxFileBytes still does.
    if (size <= 0 || size > kMaxFileBytes)
        return std::nullopt;
    auto digest = fingerprint(path);
    if (!digest)
        return std::nullopt;

    FolderManifestEntry entry;
    const QString prefix = rootPath == QLatin1String("/") ? rootPath : rootPath + QLatin1Char('/');
    // For the root "/a/b", "/a/b/c/d.txt" becomes "c/d.txt". A file that is inside only once links
    // are resolved lacks the prefix and gets its bare name.
    entry.relative_path = path.startsWith(prefix) ? path.mid(prefix.size()) : info.fileName();
    entry.content_fingerprint = std::move(*digest);
    entry.size_bytes = size;
    // The format writes a literal Z, so the time must be in UTC first.
    const QDateTime modified = info.lastModified().toUTC();
    if (modified.isValid())
        entry.modified_at = modified.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    return entry;
}

QList<FolderManifestEntry> entriesFor(const QString &root, const QStringList &files)
{
    QList<FolderManifestEntry> entries;
    for (const QString &file : files) {
        // Files without an entry are dropped silently, so the result can be shorter than `files`;
        // the order is kept.
        if (auto entry = entryFor(root, file))
            entries.append(std::move(*entry));
    }
    return entries;
}

UploadPlan entriesToUpload(
    const QString &root, const QList<FolderManifestEntry> &sent, const FolderWatchRunResult &answer)
{
    // Path and fingerprint form one key: a path that was sent, but with another fingerprint, is
    // refused.
    QSet<std::pair<QString, QString>> sentKeys;
    for (const FolderManifestEntry &entry : sent)
        sentKeys.insert({entry.relative_path, entry.content_fingerprint});
    const QString canonicalRoot = QFileInfo(standardized(root)).canonicalFilePath();

    UploadPlan plan;
    const auto refuse = [&plan](const FolderManifestEntry &entry, const char *reason) {
        plan.refused.append({entry, QString::fromLatin1(reason)});
    };
    for (const FolderManifestEntry &entry : answer.to_ingest) {
        const QString &relative = entry.relative_path;
        if (!sentKeys.contains({relative, entry.content_fingerprint})) {
            refuse(entry, "not an entry of the manifest sent");
            continue;
        }
        // ".." is matched as a whole component: "a/../b" is refused, "a..b" is not.
        if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QChar(0))
            || relative.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
            refuse(entry, "not a path inside the folder");
            continue;
        }
        // The folder itself is gone, so its entries count as missing, not refused.
        if (canonicalRoot.isEmpty()) {
            plan.missing.append(entry);
            continue;
        }
        const QFileInfo joined(canonicalRoot + QLatin1Char('/') + relative);
        if (!joined.exists() && !joined.isSymLink()) {
            plan.missing.append(entry);
            continue;
        }
        // Symlinks resolved: a link that leads nowhere is passed over like a deleted file, one that
        // leads out of the folder is refused.
        const QString canonical = joined.canonicalFilePath();
        if (canonical.isEmpty()) {
            plan.missing.append(entry);
            continue;
        }
        if (!isInside(canonicalRoot, canonical)) {
            refuse(entry, "leads outside the folder");
            continue;
        }
        if (!QFileInfo(canonical).isFile()) {
            refuse(entry, "not a regular file");
            continue;
        }
        // The resolved path goes with the entry, so the upload opens the target that was checked,
        // not the link.
        plan.uploads.append({entry, canonical});
    }
    return plan;
}

} // namespace murmela::MindClient::FolderManifest
