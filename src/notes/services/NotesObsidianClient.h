#pragma once

#include <tuple>

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "base/JsonCodec.h"

namespace murmela {

// A local refusal of a vault import, before anything is sent: the archive is too big to take into
// memory or cannot be read. Domain "NotesObsidianClient"; the message is the UI text to show.
class NotesObsidianError final : public Error
{
public:
    enum class Code {
        fileTooLarge = 1,
        fileUnreadable,
    };

    static constexpr const char *kDomain = "NotesObsidianClient";

    NotesObsidianError(Code code, const QString &message);

    Code importCode() const noexcept { return m_importCode; }

private:
    Code m_importCode;
};

// Sends a zipped Obsidian vault to the account service, which turns its Markdown files into notes;
// the notes come down with the next sync pass. One attempt, nothing logged. Failures throw:
// UrlError::badURL (nothing sent), the transport's UrlError, UrlError::badServerResponse (a status
// outside 2xx, named without the body), the decoding error of the answer, NotesObsidianError
// (nothing sent).
class NotesObsidianClient final
{
public:
    NotesObsidianClient() = delete;

    // The service's answer; keys exactly as on the wire.
    struct ImportResult
    {
        // The notes version of the account after the import.
        qint64 version = 0;
        qint64 imported = 0;
        qint64 notes_count = 0;

        bool operator==(const ImportResult &) const = default;

        static auto jsonFields()
        {
            using namespace json;
            using R = ImportResult;
            return std::tuple {
                field("version", &R::version), field("imported", &R::imported), field("notes_count", &R::notes_count)};
        }
    };

    // The most bytes an import takes into memory: 25 MB (MiB).
    static constexpr qint64 kMaxArchiveBytes = 25 * 1024 * 1024;

    // POST <base>/sync/notes/import/obsidian as multipart form data, one part "file" named
    // `filename` with the type application/zip; data above kMaxArchiveBytes is refused unsent.
    static QCoro::Task<ImportResult> importVaultZip(
        QString baseURL, QString token, QByteArray zipData, QString filename);
    // The bytes of the archive at `path`; a file above kMaxArchiveBytes, or one that is not a
    // readable regular file, is refused (NotesObsidianError) without reading it whole.
    static QByteArray readArchive(const QString &path);
};

} // namespace murmela
