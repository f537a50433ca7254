#include "mind/ingest/IngestRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrlQuery>

#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

QString uiFormat(QStringView key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), arguments);
}

QString localeNumber(int value)
{
    return QLocale(toRaw(AppLanguageStore::shared().current())).toString(value);
}

QString cloudIngestMessage(CloudIngestError::Kind kind, const QString &message)
{
    switch (kind) {
    case CloudIngestError::Kind::uploadFailed:
        return uiFormat(u"mind.cloud.error.upload", {message});
    case CloudIngestError::Kind::folderNotAccessible:
        return AppLanguageStore::shared().t(u"mind.cloud.error.folder");
    case CloudIngestError::Kind::noSupportedFiles:
        break;
    }
    return AppLanguageStore::shared().t(u"mind.cloud.error.empty");
}

// The first entry, not hidden, of `folder` whose name begins with a prefix, prefixes in order.
std::optional<QString> firstMatch(const QString &folder, const QStringList &prefixes)
{
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &prefix : prefixes) {
        for (const QString &entry : entries) {
            if (entry.startsWith(prefix) && QFileInfo(folder + QLatin1Char('/') + entry).isDir())
                return folder + QLatin1Char('/') + entry;
        }
    }
    return std::nullopt;
}

// Writes `value` as a query value with every reserved character encoded, "+" included, which
// QUrlQuery would leave raw and a server would read as a blank.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QUrl> hubURL(
    const std::optional<QString> &hubBase, const QString &apiBase, const QList<std::pair<QString, QString>> &items)
{
    QString base;
    if (hubBase && !hubBase->trimmed().isEmpty()) {
        base = hubBase->trimmed();
    } else {
        base = apiBase;
        base.replace(QStringLiteral("://api."), QStringLiteral("://hub."));
        base.remove(QStringLiteral("/v1"), Qt::CaseInsensitive);
        while (base.startsWith(QLatin1Char('/')))
            base.remove(0, 1);
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
    }
    if (!base.endsWith(QStringLiteral("/mind")))
        base += QStringLiteral("/mind");
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QStringList query;
    for (const auto &[name, value] : items)
        query.append(name + QLatin1Char('=') + queryValue(value));
    url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

FolderImportError::FolderImportError(int found, int limit)
    : Error(QString::fromLatin1(kDomain), 1,
        uiFormat(u"mind.folderImport.tooManyFiles", {localeNumber(found), localeNumber(limit)}))
    , m_found(found)
    , m_limit(limit)
{
}

CloudIngestError::CloudIngestError(Kind kind, const QString &message)
    : Error(QString::fromLatin1(kDomain), int(kind), cloudIngestMessage(kind, message))
    , m_kind(kind)
{
}

std::optional<QString> CloudProviders::defaultFolder(
    CloudProvider provider, const QString &home, const QString &runtimeDir)
{
    QStringList prefixes;
    switch (provider) {
    case CloudProvider::dropbox:
        if (QFileInfo(home + QStringLiteral("/Dropbox")).isDir())
            return home + QStringLiteral("/Dropbox");
        prefixes = {QStringLiteral("Dropbox")};
        break;
    case CloudProvider::googleDrive:
        prefixes = {QStringLiteral("Google Drive"), QStringLiteral("GoogleDrive")};
        break;
    case CloudProvider::oneDrive:
        prefixes = {QStringLiteral("OneDrive")};
        break;
    case CloudProvider::local:
        return std::nullopt;
    }
    if (auto found = firstMatch(home, prefixes))
        return found;
    if (runtimeDir.isEmpty())
        return std::nullopt;
    // gvfs names its mounts after the service ("google-drive:host=…", "onedrive:…", "dav:host=…dropbox…").
    const QString gvfs = runtimeDir + QStringLiteral("/gvfs");
    QStringList mountPrefixes;
    switch (provider) {
    case CloudProvider::dropbox:
        mountPrefixes = {QStringLiteral("dropbox")};
        break;
    case CloudProvider::googleDrive:
        mountPrefixes = {QStringLiteral("google-drive")};
        break;
    default:
        mountPrefixes = {QStringLiteral("onedrive")};
        break;
    }
    return firstMatch(gvfs, mountPrefixes);
}

std::optional<QString> CloudProviders::defaultFolder(CloudProvider provider)
{
    return defaultFolder(provider, Paths::home(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString CloudFolderBookmarkStore::key(CloudProvider provider)
{
    return QStringLiteral("mind_cloud_folder_") + toRaw(provider);
}

std::optional<QString> CloudFolderBookmarkStore::resolve(CloudProvider provider)
{
    const QString path = UserDefaults::shared().stringValue(key(provider));
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

void CloudFolderBookmarkStore::store(CloudProvider provider, const QString &folder)
{
    UserDefaults::shared().setValue(key(provider), QDir::cleanPath(folder));
}

std::optional<QUrl> MindCloudImport::hubDiscoverURL(const std::optional<QString> &hubBase, const QString &apiBase,
    const QString &notebookID, const std::optional<QString> &query)
{
    QList<std::pair<QString, QString>> items {
        {QStringLiteral("id"), notebookID}, {QStringLiteral("addSources"), QStringLiteral("discover")}};
    if (query && !query->trimmed().isEmpty())
        items.append({QStringLiteral("q"), query->trimmed()});
    return hubURL(hubBase, apiBase, items);
}

std::optional<QUrl> MindCloudImport::hubCloudPickerURL(
    const std::optional<QString> &hubBase, const QString &apiBase, const QString &notebookID)
{
    return hubURL(hubBase, apiBase,
        {{QStringLiteral("id"), notebookID}, {QStringLiteral("addSources"), QStringLiteral("cloud")}});
}

QList<MindClient::RSSFeed> notebookPodcasts(const QList<MindClient::RSSFeed> &feeds, const QString &notebookID)
{
    QList<MindClient::RSSFeed> podcasts;
    for (const MindClient::RSSFeed &feed : feeds) {
        if (feed.notebook_id == notebookID && feed.isPodcast())
            podcasts.append(feed);
    }
    return podcasts;
}

} // namespace murmela
