// Folders, folder themes, covers and notebook access.
#include "mind/client/MindClient.h"
#include "mind/client/MindRequest.h"
#include "mind/client/MultipartBody.h"

namespace murmela::MindClient {

using request::under;

// The reply wraps the folders in an object; the member pointer unwraps its `items`, so callers
// never see NotebookFolderList.
QCoro::Task<QList<NotebookFolder>> listNotebookFolders(QString baseURL, QString token)
{
    return request::fetchMember(
        baseURL, token, {"GET", QStringLiteral("/mind/notebook-folders")}, &NotebookFolderList::items);
}

// The name is sent as it is, even when empty. An icon or parent that `request::given` turns down
// is left out of the object instead of being sent as null.
QCoro::Task<NotebookFolder> createNotebookFolder(
    QString baseURL, QString token, QString name, std::optional<QString> icon, std::optional<QString> parentID)
{
    QJsonObject body {{QStringLiteral("name"), name}};
    if (request::given(icon))
        body.insert(QStringLiteral("icon"), *icon);
    if (request::given(parentID))
        body.insert(QStringLiteral("parent_id"), *parentID);
    return request::fetch<NotebookFolder>(
        baseURL, token, {"POST", QStringLiteral("/mind/notebook-folders"), {}, request::compact(body)});
}

// Moves by a trimmed id: " f1 " goes out as "f1". With no id, or one of white space only,
// `folder_id` keeps the value a fresh body has.
QCoro::Task<Notebook> moveNotebookToFolder(
    QString baseURL, QString token, QString notebookID, std::optional<QString> folderID)
{
    MoveNotebookToFolderBody body;
    // The test for a value must stay first, since reading an empty optional is undefined
    // behaviour.
    if (folderID && !folderID->trimmed().isEmpty())
        body.folder_id = folderID->trimmed();
    return request::fetch<Notebook>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/move"), {}, request::encoded(body)});
}

QCoro::Task<QList<FolderTheme>> listFolderThemes(QString baseURL, QString token)
{
    return request::fetchMember(
        baseURL, token, {"GET", QStringLiteral("/mind/folder-themes")}, &FolderThemeCatalog::items);
}

// Changes the folder record itself, so the path has no theme part. Unlike the id in
// moveNotebookToFolder, `themeID` is passed on as given, without trimming or a test for blanks.
QCoro::Task<NotebookFolder> patchNotebookFolderTheme(
    QString baseURL, QString token, QString folderID, std::optional<QString> themeID)
{
    return request::fetch<NotebookFolder>(baseURL, token,
        {"PATCH", under("/mind/notebook-folders/", folderID), {},
            request::encoded(PatchNotebookFolderThemeBody {themeID})});
}

// No theme goes along: the path names the action and the changed folder comes back as the reply.
QCoro::Task<NotebookFolder> autoNotebookFolderTheme(QString baseURL, QString token, QString folderID)
{
    return request::fetch<NotebookFolder>(
        baseURL, token, {"POST", under("/mind/notebook-folders/", folderID, "/theme/auto")});
}

// Differs from autoNotebookFolderTheme only in the last part of the path.
QCoro::Task<NotebookFolder> regenerateNotebookFolderTheme(QString baseURL, QString token, QString folderID)
{
    return request::fetch<NotebookFolder>(
        baseURL, token, {"POST", under("/mind/notebook-folders/", folderID, "/theme/regenerate")});
}

QCoro::Task<NotebookCoverResponse> fetchNotebookCover(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<NotebookCoverResponse>(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/cover")});
}

QCoro::Task<NotebookCoverResponse> generateNotebookCover(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<NotebookCoverResponse>(
        baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/cover/generate")});
}

// Fetching, generating, uploading and deleting a cover decode the same record type, so callers can
// handle the four results alike.
QCoro::Task<NotebookCoverResponse> deleteNotebookCover(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<NotebookCoverResponse>(
        baseURL, token, {"DELETE", under("/mind/notebooks/", notebookID, "/cover")});
}

// Goes by the file name alone and never looks at the bytes. Only what follows the last dot counts,
// in any case: "Cover.PNG" gives image/png and "a.png.gif" gives image/gif. A name without a dot,
// or with another ending such as "scan.tiff", gives image/jpeg.
QString coverUploadMIME(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    // Without a dot the position is -1, and `mid(0)` would take the whole name: a file called just
    // "png" would then count as a PNG.
    const QString extension = dot < 0 ? QString() : filename.mid(dot + 1).toLower();
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    return QStringLiteral("image/jpeg");
}

// Builds the exchange by hand because the body is a form with its own content type. The steps
// after sending are therefore spelled out here too: await, error check, decoding.
QCoro::Task<NotebookCoverResponse> uploadNotebookCover(QString baseURL, QString token, QString notebookID,
    QByteArray fileData, QString filename, std::optional<QString> mimeType)
{
    const QString boundary = multipart::newBoundary();
    MindHttp::Exchange exchange;
    exchange.method = "POST";
    exchange.url = MindHttp::address(MindHttp::joined(baseURL, under("/mind/notebooks/", notebookID, "/cover/upload")));
    exchange.token = token;
    // A type given by the caller wins over the one guessed from the name, even if it is an empty
    // string. The form holds one part, `file`, and must end with the closing boundary.
    exchange.body = multipart::filePart(boundary, QStringLiteral("file"), filename,
                        mimeType.value_or(coverUploadMIME(filename)), fileData)
        + multipart::closing(boundary);
    exchange.contentType = multipart::contentType(boundary);
    auto pendingExchange = MindHttp::exchange(std::move(exchange));
    const MindHttp::Reply reply = co_await std::move(pendingExchange);
    // Comes before decoding, so that an error reply is reported as such and not read as a cover
    // record.
    throwIfError(reply);
    co_return decodeRecord<NotebookCoverResponse>(reply.body);
}

namespace {

// Setting, clearing and verifying share this body. The password goes in unchanged, without
// trimming, so a blank at either end counts as part of it in all three.
QByteArray passwordBody(const QString &password)
{
    return request::compact(QJsonObject {{QStringLiteral("password"), password}});
}

} // namespace

// Reads the state without needing the password; setting and clearing it answer with the same
// record type.
QCoro::Task<NotebookLockState> notebookLockState(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<NotebookLockState>(baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/lock")});
}

QCoro::Task<NotebookLockState> setNotebookPassword(QString baseURL, QString token, QString notebookID, QString password)
{
    return request::fetch<NotebookLockState>(
        baseURL, token, {"PUT", under("/mind/notebooks/", notebookID, "/password"), {}, passwordBody(password)});
}

// This DELETE carries a body, because the password must be sent and is kept out of the address. A
// change to the request helpers has to keep bodies on DELETE working.
QCoro::Task<NotebookLockState> clearNotebookPassword(
    QString baseURL, QString token, QString notebookID, QString password)
{
    return request::fetch<NotebookLockState>(
        baseURL, token, {"DELETE", under("/mind/notebooks/", notebookID, "/password"), {}, passwordBody(password)});
}

// Answers with a record of its own and not with a NotebookLockState, so the result cannot be used
// in place of the lock state.
QCoro::Task<PasswordVerifyResponse> verifyNotebookPassword(
    QString baseURL, QString token, QString notebookID, QString password)
{
    return request::fetch<PasswordVerifyResponse>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/password/verify"), {}, passwordBody(password)});
}

QCoro::Task<NotebookACLResponse> fetchNotebookACL(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<NotebookACLResponse>(baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/acl")});
}

// Mode and entries travel together in one body, so a caller changing only one of them still has to
// supply the other.
QCoro::Task<NotebookACLResponse> putNotebookACL(
    QString baseURL, QString token, QString notebookID, QString accessMode, QList<NotebookACLEntry> items)
{
    return request::fetch<NotebookACLResponse>(baseURL, token,
        {"PUT", under("/mind/notebooks/", notebookID, "/acl"), {},
            request::encoded(PutNotebookACLBody {accessMode, items})});
}

// The collection's path is not below a notebook, so the notebook id goes into the body. The four
// texts are neighbouring strings of one type: a swapped pair would compile and be saved under the
// wrong members.
QCoro::Task<SmartCollection> saveSmartCollection(
    QString baseURL, QString token, QString title, QString filterType, QString filterValue, QString notebookID)
{
    return request::fetch<SmartCollection>(baseURL, token,
        {"POST", QStringLiteral("/mind/smart-collections"), {},
            request::encoded(SaveSmartCollectionBody::from(title, filterType, filterValue, notebookID))});
}

// This path stands beside `/mind`, not below it as the others here do, so the base URL must not
// already end in `/mind`.
QCoro::Task<TeamSnapshot> fetchTeam(QString baseURL, QString token)
{
    return request::fetch<TeamSnapshot>(baseURL, token, {"GET", QStringLiteral("/team")});
}

} // namespace murmela::MindClient
