/*
 * Uploads, downloads and deletes note attachments over HTTP, reporting failures as exceptions.
 * uploadFile reads a file under the size cap and hands its bytes to upload, which wraps them in a
 * multipart body. Each call builds its request through requestFor, waits for the exchange and
 * accepts exactly one status: 201 for an upload, 200 for a download, 204 for a deletion. The
 * client keeps no state between calls; address and token come in with each one.
 */
#include "notes/services/NotesAttachmentsClient.h"

#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QUuid>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesCappedFile.h"

namespace murmela {

namespace {

const QString kAttachmentsPath = QStringLiteral("/sync/notes/attachments");

// The id is one path segment: encoded, so that an id holding "/", "?" or ".." cannot reach
// another address of the service. An empty one would address the collection itself.
QUrl attachmentURL(const QString &baseURL, const QString &attachmentID)
{
    // The empty URL is invalid, so requestFor throws before a request is sent.
    if (attachmentID.isEmpty())
        return {};
    return AccountHttp::joined(
        baseURL, kAttachmentsPath + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(attachmentID)));
}

// Header values of a part are single lines whatever the caller hands in.
QByteArray singleLine(const QString &text)
{
    // A line break inside a value would end the header line early; "a\r\nb" becomes "ab".
    QByteArray bytes = text.toUtf8();
    bytes.replace('\r', QByteArray()).replace('\n', QByteArray());
    return bytes;
}

QString statusText(const char *call, int status)
{
    return QStringLiteral("The service answered the attachment %1 with HTTP %2.").arg(QLatin1String(call)).arg(status);
}

NotesAttachmentsError tooLarge()
{
    // Whole megabytes, written with the digits and separators of the interface language rather
    // than those of the system.
    const QString megabytes = QLocale(toRaw(AppLanguageStore::shared().current()))
                                  .toString(NotesAttachmentsClient::kMaxUploadBytes / (1024 * 1024));
    return NotesAttachmentsError(NotesAttachmentsError::Code::fileTooLarge,
        AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.attachmentTooLarge"), {megabytes}));
}

NotesAttachmentsError unreadable()
{
    return NotesAttachmentsError(
        NotesAttachmentsError::Code::fileUnreadable, AppLanguageStore::shared().t(u"notes.attachmentUnreadable"));
}

// Throws badURL for an invalid address. The callers are coroutines, so the exception reaches
// whoever awaits them.
AccountHttp::Request requestFor(QByteArray method, QUrl url, QString token)
{
    if (!url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    AccountHttp::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.bearerToken = std::move(token);
    return request;
}

} // namespace

// The code is kept twice: as a plain number in the base class and as the typed value here.
NotesAttachmentsError::NotesAttachmentsError(Code code, const QString &message)
    : Error(QLatin1String(kDomain), int(code), message)
    , m_attachmentCode(code)
{
}

QByteArray NotesAttachmentsClient::quotedFileName(const QString &filename)
{
    QByteArray quoted = "\"";
    // Going byte by byte cannot split a character, because the bytes of a multi-byte UTF-8
    // sequence never equal a quote or a backslash.
    for (const char byte : singleLine(filename)) {
        if (byte == '"' || byte == '\\')
            quoted += '\\';
        quoted += byte;
    }
    return quoted + '"';
}

// A fresh random UUID for each upload makes it practically impossible for the delimiter to occur
// inside the image bytes.
QByteArray NotesAttachmentsClient::newBoundary()
{
    return "Murmela-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// Builds two parts, the note id and the file. In each, the empty line ends the part's headers, and
// the line break before the next delimiter belongs to that delimiter, not to the content.
QByteArray NotesAttachmentsClient::multipartBody(const QByteArray &boundary, const QString &noteID,
    const QByteArray &imageData, const QString &filename, const QString &mimeType)
{
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"note_id\"\r\n\r\n";
    body += noteID.toUtf8() + "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=" + quotedFileName(filename) + "\r\n";
    body += "Content-Type: " + singleLine(mimeType) + "\r\n\r\n";
    body += imageData;
    // The two hyphens after the boundary mark the end of the whole body; without them the receiver
    // would expect another part.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

QCoro::Task<NotesAttachmentsClient::Attachment> NotesAttachmentsClient::upload(
    QString noteID, QByteArray imageData, QString filename, QString mimeType, QString baseURL, QString token)
{
    // The address is checked before the size, so an invalid address is reported even for a file
    // that is too large.
    AccountHttp::Request request = requestFor("POST", AccountHttp::joined(baseURL, kAttachmentsPath), std::move(token));
    // Data of exactly kMaxUploadBytes still passes.
    if (imageData.size() > kMaxUploadBytes)
        throw tooLarge();
    const QByteArray boundary = newBoundary();
    // The field carries the multipart bytes here, and contentType below announces them as such.
    // Both must use the same boundary, or the parts cannot be told apart.
    request.jsonBody = multipartBody(boundary, noteID, imageData, filename, mimeType);
    request.contentType = "multipart/form-data; boundary=" + boundary;
    // The body already contains the bytes, so this reference to them is given up before the wait.
    imageData = {};
    auto pendingExchange = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    if (reply.status != 201)
        throw UrlError(UrlError::Code::badServerResponse, statusText("upload", reply.status));
    co_return AccountHttp::decodeBody<Attachment>(reply.body);
}

QCoro::Task<NotesAttachmentsClient::Attachment> NotesAttachmentsClient::uploadFile(
    QString noteID, QString path, QString mimeType, QString baseURL, QString token)
{
    const QFileInfo info(path);
    NotesCappedFile file = NotesCappedFile::read(path, kMaxUploadBytes);
    if (file.status == NotesCappedFile::Status::tooLarge)
        throw tooLarge();
    // Covers each remaining status, so from here on the data was read in full within the cap.
    if (file.status != NotesCappedFile::Status::read)
        throw unreadable();
    QByteArray data = std::move(file.data);
    // Guesses from the file name and content only when the caller named no type.
    if (mimeType.isEmpty())
        mimeType = QMimeDatabase().mimeTypeForFileNameAndData(info.fileName(), data).name();
    // Only the last path component is sent as the name: "/tmp/cat.png" goes out as "cat.png".
    auto pendingUpload = upload(
        std::move(noteID), std::move(data), info.fileName(), std::move(mimeType), std::move(baseURL), std::move(token));
    co_return co_await std::move(pendingUpload);
}

QCoro::Task<QImage> NotesAttachmentsClient::fetchImage(QString attachmentID, QString baseURL, QString token)
{
    auto pendingExchange
        = AccountHttp::exchange(requestFor("GET", attachmentURL(baseURL, attachmentID), std::move(token)));
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    if (reply.status != 200)
        throw UrlError(UrlError::Code::cannotDecodeContentData, statusText("download", reply.status));
    QImage image;
    // The image format is detected from the bytes themselves; the reply's declared type plays no
    // part.
    if (!image.loadFromData(reply.body))
        throw UrlError(UrlError::Code::cannotDecodeContentData, QStringLiteral("The attachment is not an image."));
    co_return image;
}

QCoro::Task<void> NotesAttachmentsClient::remove(QString attachmentID, QString baseURL, QString token)
{
    auto pendingExchange
        = AccountHttp::exchange(requestFor("DELETE", attachmentURL(baseURL, attachmentID), std::move(token)));
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    // Any other answer throws, including a 404 for an attachment that is already gone.
    if (reply.status != 204)
        throw UrlError(UrlError::Code::badServerResponse, statusText("delete", reply.status));
}

} // namespace murmela
