#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// A notebook, as the service renders it into a Markdown vault (a zip of notes with front matter
// and wiki links, attachments beside them), copied into a folder of the user's vault with a sync
// state file ".murmela/sync.json" that records what was written. A one-way pull.
namespace MindObsidianExport {

inline constexpr const char *kErrorDomain = "MindObsidianExport";

struct SyncNoteEntry
{
    QString murmelaID;
    QString murmelaUpdatedAt;
    QString lastSyncedHash;
    QString localHash;

    bool operator==(const SyncNoteEntry &) const = default;
};

struct Result
{
    qint64 fileCount = 0;
    qint64 wikilinkCount = 0;
    QString destinationFolder;
    // Notes the user edited in the vault since the last export: kept as they are, not replaced.
    qint64 keptEditedCount = 0;
    // Files of the vault the last export did not write (the user's own, say) that stood where the
    // export's went: kept, with the export's copy written beside them ("Tides (Mind).md").
    qint64 keptBesideCount = 0;
};

// The front matter between a first line of exactly "---" and the next such line (or the end).
std::map<QString, QString> parseFrontmatter(const QString &text);
// "sha256:" and the digest of the UTF-8 text in lower-case hex.
QString contentHash(const QString &text);
// None for a note without a non-empty "murmela_id".
std::optional<SyncNoteEntry> syncEntry(const QString &markdown, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Unpacks `archive` into `vaultFolder`/`subfolder` and writes the sync state. A file there that the
// last export did not write is never replaced. Entries that are
// links, that climb out ("..") or are absolute, and names beginning with "." are never written; a
// file that is a symbolic link is never copied. Throws Error on failure; files already copied
// stay.
Result exportArchive(const QByteArray &archive, const QString &baseURL, const QString &notebookID,
    const QString &vaultFolder, const QString &subfolder, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Downloads the notebook's vault archive and exports it as above, the copying off the main thread.
QCoro::Task<Result> exportNotebookToVault(QString baseURL, QString token, QString notebookID, QString vaultFolder,
    QString subfolder, bool includeAttachments);

} // namespace MindObsidianExport

} // namespace murmela
