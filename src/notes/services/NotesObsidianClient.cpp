/*
 * Reads a vault archive from disk and uploads it as a multipart form, answering the decoded import
 * result. Both steps hold the archive to the same size limit and share one error for it. Problems
 * with the archive are thrown as NotesObsidianError with a text in the interface language; a bad
 * address or an unsuccessful HTTP status is thrown as UrlError.
 */
#include "notes/services/NotesObsidianClient.h"

#include <QLocale>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAttachmentsClient.h"
#include "notes/services/NotesCappedFile.h"

namespace murmela {

namespace {

NotesObsidianError archiveTooLarge()
{
    const QString megabytes = QLocale(toRaw(AppLanguageStore::shared().current()))
                                  .toString(NotesObsidianClient::kMaxArchiveBytes / (1024 * 1024));
    return NotesObsidianError(NotesObsidianError::Code::fileTooLarge,
        AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(u"notes.importTooLarge"), {megabytes}));
}

} // namespace

NotesObsidianError::NotesObsidianError(Code code, const QString &message)
    : Error(QLatin1String(kDomain), int(code), message)
    , m_importCode(code)
{
}

QByteArray NotesObsidianClient::readArchive(const QString &path)
{
    NotesCappedFile file = NotesCappedFile::read(path, kMaxArchiveBytes);
    if (file.status == NotesCappedFile::Status::tooLarge)
        throw archiveTooLarge();
    if (file.status != NotesCappedFile::Status::read)
        throw NotesObsidianError(
            NotesObsidianError::Code::fileUnreadable, AppLanguageStore::shared().t(u"notes.importUnreadable"));
    return std::move(file.data);
}

QCoro::Task<NotesObsidianClient::ImportResult> NotesObsidianClient::importVaultZip(
    QString baseURL, QString token, QByteArray zipData, QString filename)
{
    // The parameters are taken by value because the coroutine can outlive the caller's own strings
    // and bytes once it suspends.
    AccountHttp::Request request;
    request.method = "POST";
    request.url = AccountHttp::joined(baseURL, QStringLiteral("/sync/notes/import/obsidian"));
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    // Tested again here because the bytes need not come from readArchive().
    if (zipData.size() > kMaxArchiveBytes)
        throw archiveTooLarge();
    request.bearerToken = std::move(token);
    const QByteArray boundary = NotesAttachmentsClient::newBoundary();
    QByteArray body;
    // Delimiters and part headers end in CRLF, and an empty line separates the headers from the
    // bytes. The closing delimiter carries two more dashes.
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename="
        + NotesAttachmentsClient::quotedFileName(filename) + "\r\n";
    body += "Content-Type: application/zip\r\n\r\n";
    body += zipData;
    body += "\r\n--" + boundary + "--\r\n";
    // The body holds its own copy by now, so this one is let go before the upload waits.
    zipData = {};
    // The field carries the multipart bytes here; the content type set next names the boundary the
    // receiver needs to split them.
    request.jsonBody = std::move(body);
    request.contentType = "multipart/form-data; boundary=" + boundary;
    auto pendingExchange = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    if (!reply.isSuccess())
        throw UrlError(UrlError::Code::badServerResponse,
            QStringLiteral("The service answered the vault import with HTTP %1.").arg(reply.status));
    co_return AccountHttp::decodeBody<ImportResult>(reply.body);
}

} // namespace murmela
