#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>
#include <QStringList>

#include "mind/records/MindCoding.h"
#include "mind/records/WatchRecords.h"

// A watched folder's manifest: one entry per file, sent whole; the service answers which of them
// to upload now.
namespace murmela::MindClient {

struct FolderManifestEntry
{
    QString relative_path;
    QString content_fingerprint;
    std::optional<qint64> size_bytes;
    std::optional<QString> modified_at;

    static auto jsonFields()
    {
        using namespace json;
        using E = FolderManifestEntry;
        return std::tuple {field("relative_path", &E::relative_path),
            field("content_fingerprint", &E::content_fingerprint), field("size_bytes", &E::size_bytes),
            field("modified_at", &E::modified_at)};
    }
};

struct UploadFolderManifestBody
{
    QList<FolderManifestEntry> entries;

    static auto jsonFields() { return std::tuple {json::field("entries", &UploadFolderManifestBody::entries)}; }
};

struct FolderWatchRunResult
{
    QString watch_run_id;
    QString manifest_hash;
    bool manifest_changed = false;
    QList<FolderManifestEntry> to_ingest;
    qint64 skipped_count = 0;
    qint64 unchanged_count = 0;
    SourceWatch watch;

    static auto jsonFields()
    {
        using namespace json;
        using R = FolderWatchRunResult;
        return std::tuple {field("watch_run_id", &R::watch_run_id), field("manifest_hash", &R::manifest_hash),
            field("manifest_changed", &R::manifest_changed), field("to_ingest", &R::to_ingest),
            field("skipped_count", &R::skipped_count), field("unchanged_count", &R::unchanged_count),
            field("watch", &R::watch)};
    }
};

// The caller's side of a manifest: the entries of a folder's files, and which files an answer
// may have uploaded. The service only names paths; what leaves the machine is decided here, so
// an answer can never reach a file outside the watched folder or one this manifest did not send.
namespace FolderManifest {

// Files above this size are not hashed and get no entry.
inline constexpr qint64 kMaxFileBytes = 209'715'200;

// The entry of one file of the folder at `root`; none for a file that is empty, larger than
// kMaxFileBytes, unreadable, or (through a symlink) outside the folder.
std::optional<FolderManifestEntry> entryFor(const QString &root, const QString &filePath);

// The entries of `files` (the folder scan's order), those without an entry left out.
QList<FolderManifestEntry> entriesFor(const QString &root, const QStringList &files);

struct Upload
{
    FolderManifestEntry entry;
    // The file's canonical path, inside the folder's canonical root.
    QString path;
};

struct Refusal
{
    FolderManifestEntry entry;
    QString reason;
};

struct UploadPlan
{
    QList<Upload> uploads; // in the answer's order
    QList<FolderManifestEntry> missing; // sent, but the file is gone: passed over
    QList<Refusal> refused; // never uploaded
};

// What the answer's `to_ingest` may upload from the folder at `root`, given the entries the
// manifest `sent`. An entry is taken only when the manifest sent it (same path and fingerprint),
// its path is relative without "..", and the file it names, symlinks resolved, is a regular file
// inside the root.
UploadPlan entriesToUpload(
    const QString &root, const QList<FolderManifestEntry> &sent, const FolderWatchRunResult &answer);

} // namespace FolderManifest

} // namespace murmela::MindClient

MURMELA_MIND_EXTERN_CODING(murmela::MindClient::FolderManifestEntry)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::UploadFolderManifestBody)
MURMELA_MIND_EXTERN_CODING(murmela::MindClient::FolderWatchRunResult)
