#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

#include "base/Error.h"
#include "base/RawValues.h"
#include "mind/records/FeedRecords.h"
#include "mind/records/SourceRecords.h"

namespace murmela {

// What the service does with an upload whose content the notebook already holds.
enum class MindDedupPolicy { skip, replace, allow };

// The wire word is sent as "?dedup="; fromRaw takes exactly the three words, in lower case.
MURMELA_RAW_VALUES(MindDedupPolicy, {MindDedupPolicy::skip, "skip"}, {MindDedupPolicy::replace, "replace"},
    {MindDedupPolicy::allow, "allow"})

// One file the service skipped because the notebook already held it.
struct IngestDuplicatePair
{
    QString filename;
    QString existingSourceId;
    QString existingTitle;

    QString identity() const { return filename + QLatin1Char('|') + existingSourceId; }
    bool operator==(const IngestDuplicatePair &) const = default;
};

// The outcome of one batch of files, as the summary shows it.
struct IngestBatchSummary
{
    int created = 0;
    int skipped = 0;
    int replaced = 0;
    int failed = 0;
    QList<IngestDuplicatePair> duplicatePairs;
    bool operator==(const IngestBatchSummary &) const = default;
};

// A folder holding more supported files than one import takes.
class FolderImportError final : public Error
{
public:
    static constexpr const char *kDomain = "FolderImportError";
    FolderImportError(int found, int limit);
    int found() const { return m_found; }
    int limit() const { return m_limit; }

private:
    int m_found;
    int m_limit;
};

// The errors of a folder ingest; the message is the user's text.
class CloudIngestError final : public Error
{
public:
    static constexpr const char *kDomain = "CloudIngestError";
    enum class Kind { uploadFailed = 1, folderNotAccessible, noSupportedFiles };
    explicit CloudIngestError(Kind kind, const QString &message = {});
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct CloudIngestProgress
{
    int scanned = 0;
    int uploaded = 0; // created plus replaced
    int skipped = 0;
    int total = 0;
    bool operator==(const CloudIngestProgress &) const = default;
};

struct CloudIngestResult
{
    int created = 0;
    int skipped = 0;
    int replaced = 0;
    int failed = 0;
    QList<MindClient::Source> sources;
    QList<IngestDuplicatePair> duplicatePairs;
    // The files the service took (created, replaced or skipped), as the run was given them.
    QStringList acceptedFiles;

    IngestBatchSummary summary() const { return {created, skipped, replaced, failed, duplicatePairs}; }
};

// Where a folder comes from. On Linux a provider's folder is the one its sync client keeps in
// the home folder, or a gvfs mount of that service.
enum class CloudProvider { dropbox, googleDrive, oneDrive, local };

MURMELA_RAW_VALUES(CloudProvider, {CloudProvider::dropbox, "dropbox"}, {CloudProvider::googleDrive, "googleDrive"},
    {CloudProvider::oneDrive, "oneDrive"}, {CloudProvider::local, "local"})

namespace CloudProviders {
// The provider's synced folder under `home` (and the gvfs mounts under `runtimeDir`), or none.
// "~/Dropbox" first for Dropbox; then the first entry, not hidden, of the home folder and then of
// `runtimeDir`/gvfs whose name begins with a prefix (in the order given, case-sensitive).
std::optional<QString> defaultFolder(CloudProvider provider, const QString &home, const QString &runtimeDir);
// The same under $HOME and $XDG_RUNTIME_DIR.
std::optional<QString> defaultFolder(CloudProvider provider);
} // namespace CloudProviders

// The folder chosen for each provider, kept as a plain path in the user defaults under
// "mind_cloud_folder_" and the provider's raw value.
namespace CloudFolderBookmarkStore {
QString key(CloudProvider provider);
// The stored path while it is an existing folder; else none, and the stored value stays.
std::optional<QString> resolve(CloudProvider provider);
void store(CloudProvider provider, const QString &folder);
} // namespace CloudFolderBookmarkStore

// Links that open a notebook's add-sources panel in the web hub.
namespace MindCloudImport {
std::optional<QUrl> hubDiscoverURL(const std::optional<QString> &hubBase, const QString &apiBase,
    const QString &notebookID, const std::optional<QString> &query);
std::optional<QUrl> hubCloudPickerURL(
    const std::optional<QString> &hubBase, const QString &apiBase, const QString &notebookID);
} // namespace MindCloudImport

// The notebook's podcast subscriptions among all feeds of the account, in the service's order.
QList<MindClient::RSSFeed> notebookPodcasts(const QList<MindClient::RSSFeed> &feeds, const QString &notebookID);

} // namespace murmela
