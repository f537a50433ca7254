// Ingest channels: feeds, podcasts, Notion, Obsidian, Apple Notes, YouTube, sites and watches.
#include "mind/client/MindClient.h"
#include "mind/client/MindRequest.h"

namespace murmela::MindClient {

using request::under;

// The calls below share one shape: method, path, optional query and optional body go to a helper
// whose name tells what comes back. `fetch` gives one record, `fetchItems` a list, `fetchMember` a
// single member of the reply and `sendOnly` no value.
QCoro::Task<QList<RSSFeed>> listRSSFeeds(QString baseURL, QString token)
{
    return request::fetchItems<RSSFeed>(baseURL, token, {"GET", QStringLiteral("/mind/rss")});
}

// Both members are sent in every case, so an empty title goes out as an empty string and is not
// left out.
QCoro::Task<RSSFeed> subscribeRSS(QString baseURL, QString token, QString notebookID, QString feedURL, QString title)
{
    const QJsonObject body {{QStringLiteral("feed_url"), feedURL}, {QStringLiteral("title"), title}};
    return request::fetch<RSSFeed>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/rss"), {}, request::compact(body)});
}

// The feed's own id is enough for the path; the notebook it belongs to is not named.
QCoro::Task<void> deleteRSSFeed(QString baseURL, QString token, QString feedID)
{
    return request::sendOnly(baseURL, token, {"DELETE", under("/mind/rss/", feedID)});
}

// The member pointer picks `ingested` out of the reply, so the caller gets a bare number. There is
// nothing to tell the service beyond the path, hence the empty object as body.
QCoro::Task<qint64> pollRSSFeed(QString baseURL, QString token, QString feedID)
{
    return request::fetchMember(baseURL, token,
        {"POST", under("/mind/rss/", feedID, "/poll"), {}, request::kEmptyObject}, &FeedPollResponse::ingested);
}

// Gives the same record type as subscribeRSS but takes no title, and the path differs.
QCoro::Task<RSSFeed> subscribePodcast(QString baseURL, QString token, QString notebookID, QString feedURL)
{
    const QJsonObject body {{QStringLiteral("feed_url"), feedURL}};
    return request::fetch<RSSFeed>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/podcast/subscribe"), {}, request::compact(body)});
}

// Podcasts are polled under their own path, so an id must go to the poll call of its kind even
// though both replies are read as FeedPollResponse.
QCoro::Task<qint64> pollPodcast(QString baseURL, QString token, QString feedID)
{
    return request::fetchMember(baseURL, token,
        {"POST", under("/mind/podcast/", feedID, "/poll"), {}, request::kEmptyObject}, &FeedPollResponse::ingested);
}

// A listing done with POST: the integration token travels in the body and so stays out of the
// address.
QCoro::Task<QList<NotionPage>> listNotionPages(QString baseURL, QString token, QString integrationToken)
{
    const QJsonObject body {{QStringLiteral("integration_token"), integrationToken}};
    return request::fetchItems<NotionPage>(
        baseURL, token, {"POST", QStringLiteral("/mind/notion/pages"), {}, request::compact(body)});
}

// The integration token has to be passed again for each import, as nothing is kept from
// listNotionPages.
QCoro::Task<Source> importNotionPage(
    QString baseURL, QString token, QString notebookID, QString integrationToken, QString pageID)
{
    const QJsonObject body {
        {QStringLiteral("integration_token"), integrationToken}, {QStringLiteral("page_id"), pageID}};
    return request::fetch<Source>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/notion/import"), {}, request::compact(body)});
}

// All files travel in one request, so its size grows with the whole list.
QCoro::Task<QList<Source>> importObsidianFiles(
    QString baseURL, QString token, QString notebookID, QList<ObsidianFile> files)
{
    return request::fetchItems<Source>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/obsidian/import"), {},
            request::encoded(ImportObsidianFilesBody {files})});
}

// The reply is raw bytes and no JSON record, so this uses `send` directly and checks the result
// itself. The whole archive is held in memory.
QCoro::Task<QByteArray> downloadObsidianVaultZip(
    QString baseURL, QString token, QString notebookID, bool includeAttachments)
{
    // Without attachments the query stays empty; no `attachments=0` is sent.
    MindHttp::QueryItems query;
    if (includeAttachments)
        query.append({QStringLiteral("attachments"), QStringLiteral("1")});
    request::Call call("GET", under("/mind/notebooks/", notebookID, "/obsidian/export.zip"), query);
    // The address, the token and the call are moved from here on and must not be read again.
    auto pendingSend = request::send(std::move(baseURL), std::move(token), std::move(call));
    QByteArray zip = co_await std::move(pendingSend);
    // A ZIP begins with a local file header, "PK".
    if (!zip.startsWith("PK"))
        throw Error(QString::fromLatin1(kErrorDomain), 500, QStringLiteral("invalid obsidian zip"));
    co_return zip;
}

// The page address is handed over as a query item. Joined to the path as plain text, its own `?`
// would start the query too early.
QCoro::Task<YouTubeTranscriptResponse> fetchYouTubeTranscript(QString baseURL, QString token, QString url)
{
    const MindHttp::QueryItems query {{QStringLiteral("url"), url}};
    return request::fetch<YouTubeTranscriptResponse>(
        baseURL, token, {"GET", QStringLiteral("/mind/youtube/transcript"), query});
}

QCoro::Task<QList<Source>> importAppleNotes(
    QString baseURL, QString token, QString notebookID, QList<AppleNotesItem> items)
{
    return request::fetchItems<Source>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/apple-notes/import"), {},
            request::encoded(ImportAppleNotesBody {items})});
}

// `baseURL` is the service and `siteBaseURL` the site to look at. Both are strings, so swapped
// arguments would still compile.
QCoro::Task<SiteAnalyzeResult> analyzeSite(QString baseURL, QString token, QString notebookID, QString siteBaseURL)
{
    return request::fetch<SiteAnalyzeResult>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/sources/site-analyze"), {},
            request::encoded(AnalyzeSiteBody {siteBaseURL})});
}

// The braces fill IngestSiteBody by position, so the order here has to follow that type.
QCoro::Task<SiteIngestResponse> ingestSite(
    QString baseURL, QString token, QString notebookID, QString siteBaseURL, QStringList urls, bool skipAnalyze)
{
    return request::fetch<SiteIngestResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/sources/site-ingest"), {},
            request::encoded(IngestSiteBody {siteBaseURL, urls, skipAnalyze})});
}

QCoro::Task<WatchesResponse> listWatches(QString baseURL, QString token)
{
    return request::fetch<WatchesResponse>(baseURL, token, {"GET", QStringLiteral("/mind/watches")});
}

// Gives only the list out of its reply, whereas listWatches hands over the whole response record.
QCoro::Task<QList<SourceWatch>> listNotebookWatches(QString baseURL, QString token, QString notebookID)
{
    return request::fetchMember(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/watches")}, &NotebookWatchesResponse::items);
}

// The body goes out as the caller filled it in; no member is checked or defaulted here.
QCoro::Task<SourceWatch> createSourceWatch(
    QString baseURL, QString token, QString notebookID, CreateSourceWatchBody body)
{
    return request::fetch<SourceWatch>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/watches"), {}, request::encoded(body)});
}

// Sends all entries in one body. The watch id alone makes the path, so no notebook is needed.
QCoro::Task<FolderWatchRunResult> uploadFolderManifest(
    QString baseURL, QString token, QString watchID, QList<FolderManifestEntry> entries)
{
    return request::fetch<FolderWatchRunResult>(baseURL, token,
        {"POST", under("/mind/watches/", watchID, "/folder-manifest"), {},
            request::encoded(UploadFolderManifestBody {entries})});
}

} // namespace murmela::MindClient
