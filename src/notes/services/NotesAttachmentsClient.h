#pragma once

#include <tuple>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "base/JsonCodec.h"

namespace murmela {

// A local refusal of an upload, before anything is sent: the file is too big to take into memory
// or cannot be read. Domain "NotesAttachmentsClient"; the message is the UI text to show.
class NotesAttachmentsError final : public Error
{
public:
    enum class Code {
        fileTooLarge = 1,
        fileUnreadable,
    };

    static constexpr const char *kDomain = "NotesAttachmentsClient";

    NotesAttachmentsError(Code code, const QString &message);

    Code attachmentCode() const noexcept { return m_attachmentCode; }

private:
    Code m_attachmentCode;
};

// The images of notes kept by the account service: upload, download and delete. Stateless; the
// caller passes the API base address and the access token, and keeps the returned records in
// NotesAttachmentsStore. One attempt per call, nothing logged. Failures throw: UrlError::badURL
// (nothing sent), the transport's UrlError, UrlError::badServerResponse (upload without 201,
// delete without 204), UrlError::cannotDecodeContentData (download without 200, or bytes that are
// no image), the decoding error of an upload answer, NotesAttachmentsError (nothing sent). The
// service's errors name the HTTP status, never the body.
class NotesAttachmentsClient final
{
public:
    NotesAttachmentsClient() = delete;

    // An attachment as the service describes it; keys exactly as on the wire.
    struct Attachment
    {
        QString id;
        QString note_id;
        QString filename;
        QString content_type;
        qint64 size_bytes = 0;
        // As the service writes it; never parsed.
        QString created_at;

        bool operator==(const Attachment &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            using A = Attachment;
            return std::tuple {field("id", &A::id), field("note_id", &A::note_id), field("filename", &A::filename),
                field("content_type", &A::content_type), field("size_bytes", &A::size_bytes),
                field("created_at", &A::created_at)};
        }
    };

    // The most bytes an upload takes into memory: 25 MB (MiB).
    static constexpr qint64 kMaxUploadBytes = 25 * 1024 * 1024;

    // POST <base>/sync/notes/attachments as multipart form data (parts "note_id" and "file"), 201.
    static QCoro::Task<Attachment> upload(
        QString noteID, QByteArray imageData, QString filename, QString mimeType, QString baseURL, QString token);
    // upload() of the file at `path` under its own file name; a file above kMaxUploadBytes, or one
    // that is not a readable regular file, is refused without reading it. An empty `mimeType` is
    // taken from the file's contents.
    static QCoro::Task<Attachment> uploadFile(
        QString noteID, QString path, QString mimeType, QString baseURL, QString token);
    // GET <base>/sync/notes/attachments/<id>, 200, decoded as an image.
    static QCoro::Task<QImage> fetchImage(QString attachmentID, QString baseURL, QString token);
    // DELETE <base>/sync/notes/attachments/<id>, 204; the body is not read.
    static QCoro::Task<void> remove(QString attachmentID, QString baseURL, QString token);

    // The upload's body between `boundary` lines: the note id part, then the file part.
    static QByteArray multipartBody(const QByteArray &boundary, const QString &noteID, const QByteArray &imageData,
        const QString &filename, const QString &mimeType);
    // `filename` as the quoted value of a header parameter: '"' and '\' escaped with '\', carriage
    // returns and line feeds dropped, so that no name ends the header or the part early.
    static QByteArray quotedFileName(const QString &filename);
    // "Murmela-" and a new upper-case UUID: a fresh boundary for each upload.
    static QByteArray newBoundary();
};

} // namespace murmela
