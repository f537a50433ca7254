#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "mind/client/MindHttp.h"
#include "mind/records/ArtifactJob.h"
#include "mind/records/ArtifactRecords.h"
#include "mind/records/BoardRecords.h"
#include "mind/records/ChatRecords.h"
#include "mind/records/CollectionRecords.h"
#include "mind/records/FeedRecords.h"
#include "mind/records/FolderManifest.h"
#include "mind/records/FolderRecords.h"
#include "mind/records/GraphRecords.h"
#include "mind/records/HighlightRecords.h"
#include "mind/records/ImportRecords.h"
#include "mind/records/NotebookRecords.h"
#include "mind/records/OfflinePackRecords.h"
#include "mind/records/ResearchRecords.h"
#include "mind/records/SharingRecords.h"
#include "mind/records/SiteRecords.h"
#include "mind/records/SourceActionRecords.h"
#include "mind/records/SourceRecords.h"
#include "mind/records/WatchRecords.h"

class QTemporaryFile;

namespace murmela {

// A PDF attached to a chat question.
struct MindChatPDFAttachment
{
    QString id;
    QString filename;
    QByteArray data;

    bool operator==(const MindChatPDFAttachment &) const = default;
};

} // namespace murmela

// The knowledge-base endpoints. Every call takes the API base and the access token from its
// caller and keeps no state. A status outside 200-299 throws murmela::Error with domain
// "MindClient", the status as code and the service's "error" text (or "HTTP <status>") as
// message; transport failures throw UrlError (timedOut when a time limit fired, cancelled on a
// stop request); undecodable replies throw DecodingError.
namespace murmela::MindClient {

inline constexpr const char *kErrorDomain = "MindClient";

// Throws the service error for a reply whose status is outside 200-299.
void throwIfError(const MindHttp::Reply &reply);
// The service error 422 of a source that failed to process; its text is the source's own
// reason, written for the user.
class SourceFailedError final : public Error
{
public:
    explicit SourceFailedError(QString reason)
        : Error(QString::fromLatin1(kErrorDomain), 422, std::move(reason))
    {
    }
};

// Throws SourceFailedError for a source the service reports as "failed" or "error" (any case).
void throwIfSourceFailed(const Source &source);

// Notebooks.
QCoro::Task<Notebook> createNotebook(QString baseURL, QString token, QString title, std::optional<QString> icon = {});
// Each of scope ("scope"), query ("q"), sort and folder ("folder_id") only when given and not empty.
QCoro::Task<ListResponse> listNotebooks(QString baseURL, QString token, std::optional<QString> scope = {},
    std::optional<QString> query = {}, std::optional<QString> sort = {}, std::optional<QString> folderID = {});
QCoro::Task<ListResponse> listTeamNotebooks(QString baseURL, QString token);
QCoro::Task<NotebookDetail> notebookDetail(QString baseURL, QString token, QString id);
QCoro::Task<void> deleteNotebook(QString baseURL, QString token, QString id);
// Title and description (empty for none) replaced; the icon only when given, then as it is.
QCoro::Task<Notebook> renameNotebook(
    QString baseURL, QString token, QString id, QString title, QString description, std::optional<QString> icon);
QCoro::Task<Notebook> setNotebookPinned(QString baseURL, QString token, Notebook notebook, bool pinned);
QCoro::Task<Notebook> setNotebookArchived(QString baseURL, QString token, QString notebookID, bool archived);
QCoro::Task<Notebook> duplicateNotebook(QString baseURL, QString token, QString notebookID);
QCoro::Task<NotebookAnalyze> analyzeNotebook(QString baseURL, QString token, QString notebookID);
// "q" is sent even when empty.
QCoro::Task<QList<GlobalSearchResult>> globalSearch(QString baseURL, QString token, QString query);
QCoro::Task<QList<NotebookRecommendation>> recommendations(
    QString baseURL, QString token, std::optional<QString> notebookID = {});

// Creates a smart collection of what the user typed (trimmed of spaces and tabs).
QCoro::Task<SmartCollection> saveSmartCollection(
    QString baseURL, QString token, QString title, QString filterType, QString filterValue, QString notebookID);

// Folders, themes and covers.
QCoro::Task<QList<NotebookFolder>> listNotebookFolders(QString baseURL, QString token);
QCoro::Task<NotebookFolder> createNotebookFolder(QString baseURL, QString token, QString name,
    std::optional<QString> icon = {}, std::optional<QString> parentID = {});
// The folder trimmed; none, or nothing left after trimming, takes the notebook out of its folder.
QCoro::Task<Notebook> moveNotebookToFolder(
    QString baseURL, QString token, QString notebookID, std::optional<QString> folderID);
QCoro::Task<QList<FolderTheme>> listFolderThemes(QString baseURL, QString token);
QCoro::Task<NotebookFolder> patchNotebookFolderTheme(
    QString baseURL, QString token, QString folderID, std::optional<QString> themeID);
QCoro::Task<NotebookFolder> autoNotebookFolderTheme(QString baseURL, QString token, QString folderID);
QCoro::Task<NotebookFolder> regenerateNotebookFolderTheme(QString baseURL, QString token, QString folderID);
QCoro::Task<NotebookCoverResponse> fetchNotebookCover(QString baseURL, QString token, QString notebookID);
QCoro::Task<NotebookCoverResponse> generateNotebookCover(QString baseURL, QString token, QString notebookID);
QCoro::Task<NotebookCoverResponse> deleteNotebookCover(QString baseURL, QString token, QString notebookID);
// One multipart part "file"; the type is `mimeType` when given, else coverUploadMIME(filename).
QCoro::Task<NotebookCoverResponse> uploadNotebookCover(QString baseURL, QString token, QString notebookID,
    QByteArray fileData, QString filename, std::optional<QString> mimeType = {});
// The image type of a cover by the file name's extension, "image/jpeg" when not known.
QString coverUploadMIME(const QString &filename);

// Notebook access. The password is sent as typed and never kept or logged.
QCoro::Task<NotebookLockState> notebookLockState(QString baseURL, QString token, QString notebookID);
QCoro::Task<NotebookLockState> setNotebookPassword(
    QString baseURL, QString token, QString notebookID, QString password);
QCoro::Task<NotebookLockState> clearNotebookPassword(
    QString baseURL, QString token, QString notebookID, QString password);
QCoro::Task<PasswordVerifyResponse> verifyNotebookPassword(
    QString baseURL, QString token, QString notebookID, QString password);
QCoro::Task<NotebookACLResponse> fetchNotebookACL(QString baseURL, QString token, QString notebookID);
QCoro::Task<NotebookACLResponse> putNotebookACL(
    QString baseURL, QString token, QString notebookID, QString accessMode, QList<NotebookACLEntry> items);
QCoro::Task<TeamSnapshot> fetchTeam(QString baseURL, QString token);

// The longest a streamed answer may take in all; then it ends as timed out.
inline constexpr int kChatAnswerMaxMs = 5 * 60 * 1000;

// Chat. A question is sent as given; empty persona texts and an empty scope are left out.
struct ChatQuestion
{
    QString message;
    std::optional<QString> personaPrompt;
    std::optional<QString> personaID;
    bool learning = false;
    QStringList sourceIds;
};
// The longest event line read; a longer one ends the stream (UrlError dataLengthExceedsMaximum).
inline constexpr qsizetype kMaxEventLineBytes = 4 * 1024 * 1024;
// Asks with an event-stream answer: `onStep` and `onDelta` get the progress steps and the answer's
// fragments as they arrive, on this thread, one at a time. An error event throws the service error
// -1; a stream that ends without an answer throws UrlError cannotDecodeContentData; 60 s without
// a byte times out. A 2xx answer that is not an event stream is decoded whole.
QCoro::Task<ChatResponse> streamChat(QString baseURL, QString token, QString notebookID, ChatQuestion question,
    std::function<void(const ChatStep &)> onStep = {}, std::function<void(const QString &)> onDelta = {},
    std::stop_token stop = {});
// Asks in one request: JSON, or multipart when an image (JPEG) or a PDF is attached.
QCoro::Task<ChatResponse> sendChat(QString baseURL, QString token, QString notebookID, ChatQuestion question,
    QList<QByteArray> images = {}, QList<MindChatPDFAttachment> pdfs = {}, std::stop_token stop = {});
QCoro::Task<QList<ChatMessage>> chatHistory(QString baseURL, QString token, QString notebookID);

// Sources.
// The input resolved into a link, a video or a text; `titleOverride`, trimmed and not empty,
// titles a text. The answer is returned unchecked.
QCoro::Task<Source> addSource(
    QString baseURL, QString token, QString notebookID, QString input, std::optional<QString> titleOverride = {});
QCoro::Task<QList<Source>> listNotebookSources(QString baseURL, QString token, QString notebookID);
QCoro::Task<SourceBodyResponse> fetchSourceBody(QString baseURL, QString token, QString sourceID);
QCoro::Task<Source> reprocessSource(QString baseURL, QString token, QString sourceID);
QCoro::Task<QStringList> autoTagSource(QString baseURL, QString token, QString sourceID);
QCoro::Task<QList<SourceEdge>> listNotebookEdges(
    QString baseURL, QString token, QString notebookID, bool includeDismissed = false);
QCoro::Task<RelatedSourcesResponse> fetchRelatedSources(QString baseURL, QString token, QString sourceID, int limit);
QCoro::Task<ArticleAnalysis> postArticleAnalysis(QString baseURL, QString token, QString sourceID);
QCoro::Task<ArticleAnalysis> fetchArticleAnalysis(QString baseURL, QString token, QString sourceID);

// File upload: the multipart body is spooled to a private temporary file and streamed from it,
// on a session without cookies that allows 600 s of silence and 1,800 s in all.
struct FileUpload
{
    QString notebookID;
    QString filePath; // read, never changed
    QString filename; // the part's file name and the source's title
    QString mimeType;
    std::optional<QString> originKind;
    std::optional<QString> originPath;
    std::optional<QString> originURI;
    std::optional<QString> dedup; // a query item, when given and not empty
    // When set, the file read is `pathInFolder` opened beneath this folder without following a
    // link at any step (filePath names it only for messages): a folder swapped for a link after
    // the scan cannot lead outside.
    QString folder;
    QString pathInFolder;
};
inline constexpr qint64 kUploadCopyBytes = 256 * 1024;
inline constexpr int kUploadIdleMs = 600 * 1000;
inline constexpr int kUploadTotalMs = 1800 * 1000;
// "audio" for a speech recording's extension, else "file".
QString uploadType(const QString &filename);
// The created source, after throwIfSourceFailed. The temporary file is gone once this returns
// or throws, whatever the outcome.
QCoro::Task<Source> uploadSourceFileFromDisk(
    QString baseURL, QString token, FileUpload upload, std::stop_token stop = {});
// The whole body in a new temporary file (0600, under the user's cache folder), rewound for
// reading; removed when the returned object goes. Throws Error of domain "Murmela" (1 cannot
// create, 3 cannot read the file, 4 a read failed, 5 a write failed), or UrlError cancelled when
// `stop` is requested meanwhile; no file is left behind then.
std::unique_ptr<QTemporaryFile> writeMultipartUploadToTempFile(
    const QString &boundary, const FileUpload &upload, const QString &type, std::stop_token stop = {});

// Research, highlights and study.
QCoro::Task<CitationPreview> fetchCitationPreview(QString baseURL, QString token, QString notebookID, QString chunkID);
QCoro::Task<QList<ExtractedActionItem>> extractActions(
    QString baseURL, QString token, QString notebookID, QString text, bool persist);
QCoro::Task<Highlight> createHighlight(QString baseURL, QString token, QString notebookID, HighlightCreateBody body);
// Runs a quick action on a source or a highlight; the service keeps what it made in the notebook.
QCoro::Task<SourceActionResult> runSourceAction(
    QString baseURL, QString token, QString notebookID, SourceActionRunBody body);
QCoro::Task<QList<Highlight>> listHighlights(QString baseURL, QString token, QString notebookID);
QCoro::Task<void> deleteHighlight(QString baseURL, QString token, QString highlightID);
QCoro::Task<ResearchPlan> researchPlan(QString baseURL, QString token, QString notebookID, QString goal);
// No plan (a 404) is no value, not an error.
QCoro::Task<std::optional<ResearchPlan>> fetchLastResearchPlan(QString baseURL, QString token, QString notebookID);
QCoro::Task<CoverageGapReflect> researchCoverageGap(QString baseURL, QString token, QString notebookID, QString goal);
QCoro::Task<ResearchSearchResponse> researchSearch(
    QString baseURL, QString token, QString notebookID, QString query, int maxResults);
QCoro::Task<ResearchIngestResponse> researchIngest(QString baseURL, QString token, QString notebookID, QStringList urls,
    QMap<QString, QString> titles, bool autoBriefing);
QCoro::Task<ThinkingBoard> getThinkingBoard(QString baseURL, QString token, QString notebookID);
QCoro::Task<QList<TutorSession>> listTutorSessions(QString baseURL, QString token, QString notebookID);

// Studio artifacts.
QCoro::Task<ArtifactJob> fetchArtifactJob(QString baseURL, QString token, QString notebookID, QString jobID);
QCoro::Task<ArtifactJob> cancelArtifactJob(QString baseURL, QString token, QString notebookID, QString jobID);
QCoro::Task<Artifact> getArtifact(QString baseURL, QString token, QString artifactID);
QCoro::Task<QList<Artifact>> listArtifacts(QString baseURL, QString token, QString notebookID);
QCoro::Task<void> deleteArtifact(QString baseURL, QString token, QString artifactID);
// The new note's id.
QCoro::Task<QString> saveArtifactAsNote(QString baseURL, QString token, QString artifactID);
QCoro::Task<Artifact> createStudioNote(QString baseURL, QString token, QString notebookID,
    std::optional<QString> title = {}, std::optional<QString> bodyText = {});
QCoro::Task<Artifact> patchArtifact(QString baseURL, QString token, QString artifactID, ArtifactPatch patch);
QCoro::Task<ConvertNoteToSourceResult> convertArtifactToSource(QString baseURL, QString token, QString artifactID);
QCoro::Task<ShareLink> shareArtifact(QString baseURL, QString token, QString artifactID);
QCoro::Task<Artifact> regenVideoAudio(QString baseURL, QString token, QString artifactID,
    std::optional<int> slideIndex = {}, std::optional<QString> chapterID = {});
// Studio generation: the job started with `body` ("?async=1"), or the artifact made at once.
QCoro::Task<ArtifactJob> startArtifactJob(QString baseURL, QString token, QString notebookID, QByteArray body);
QCoro::Task<Artifact> generateArtifact(QString baseURL, QString token, QString notebookID, QByteArray body);
// The bytes of a slide export in `format`; the music flag is sent only with "mp4".
QCoro::Task<QByteArray> exportArtifact(QString baseURL, QString token, QString artifactID, QString format, bool music);
QCoro::Task<InteractiveAudioAskResponse> askInteractiveAudio(
    QString baseURL, QString token, QString notebookID, QString question, std::optional<QString> artifactID = {});

// Ingest channels.
QCoro::Task<QList<RSSFeed>> listRSSFeeds(QString baseURL, QString token);
QCoro::Task<RSSFeed> subscribeRSS(QString baseURL, QString token, QString notebookID, QString feedURL, QString title);
QCoro::Task<void> deleteRSSFeed(QString baseURL, QString token, QString feedID);
// How many new items the poll brought in.
QCoro::Task<qint64> pollRSSFeed(QString baseURL, QString token, QString feedID);
QCoro::Task<RSSFeed> subscribePodcast(QString baseURL, QString token, QString notebookID, QString feedURL);
QCoro::Task<qint64> pollPodcast(QString baseURL, QString token, QString feedID);
QCoro::Task<QList<NotionPage>> listNotionPages(QString baseURL, QString token, QString integrationToken);
QCoro::Task<Source> importNotionPage(
    QString baseURL, QString token, QString notebookID, QString integrationToken, QString pageID);
QCoro::Task<QList<Source>> importObsidianFiles(
    QString baseURL, QString token, QString notebookID, QList<ObsidianFile> files);
// The zip as sent; a body that does not begin with "PK" throws the service error 500.
QCoro::Task<QByteArray> downloadObsidianVaultZip(
    QString baseURL, QString token, QString notebookID, bool includeAttachments);
QCoro::Task<YouTubeTranscriptResponse> fetchYouTubeTranscript(QString baseURL, QString token, QString url);
QCoro::Task<QList<Source>> importAppleNotes(
    QString baseURL, QString token, QString notebookID, QList<AppleNotesItem> items);
QCoro::Task<SiteAnalyzeResult> analyzeSite(QString baseURL, QString token, QString notebookID, QString siteBaseURL);
// The chosen pages of an analysed site, in one request.
QCoro::Task<SiteIngestResponse> ingestSite(
    QString baseURL, QString token, QString notebookID, QString siteBaseURL, QStringList urls, bool skipAnalyze);
QCoro::Task<WatchesResponse> listWatches(QString baseURL, QString token);
QCoro::Task<QList<SourceWatch>> listNotebookWatches(QString baseURL, QString token, QString notebookID);
QCoro::Task<SourceWatch> createSourceWatch(
    QString baseURL, QString token, QString notebookID, CreateSourceWatchBody body);
QCoro::Task<FolderWatchRunResult> uploadFolderManifest(
    QString baseURL, QString token, QString watchID, QList<FolderManifestEntry> entries);

// The notebook's offline pack, decoded and not interpreted.
QCoro::Task<MindOfflinePack::Response> fetchOfflinePack(QString baseURL, QString token, QString notebookID);

} // namespace murmela::MindClient
