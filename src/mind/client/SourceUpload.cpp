// A file source: the multipart body spooled to a private temporary file and streamed from it.
#include <cerrno>
#include <exception>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "account/UrlError.h"
#include "base/Error.h"
#include "base/FutureAwait.h"
#include "base/Paths.h"
#include "mind/client/MindClient.h"
#include "mind/client/MindRequest.h"
#include "mind/client/MultipartBody.h"
#include "mind/upload/MindSourceUpload.h"

namespace murmela::MindClient {

namespace {

// The codes tell the steps of an upload apart: 1 creating the temporary file, 3 opening the
// source, 4 reading it, 5 writing the body.
Error writerError(int code, const char *message)
{
    return Error(QStringLiteral("Murmela"), code, QString::fromLatin1(message));
}

// Writes all of `bytes` or throws writer error 5.
void writeData(QIODevice &out, const char *bytes, qint64 size)
{
    // A device may take fewer bytes than offered, so the rest is offered again. Zero counts as
    // failure as well as a negative result, since a device that takes nothing would keep this loop
    // running for ever. A size of 0 writes nothing and succeeds.
    while (size > 0) {
        const qint64 written = out.write(bytes, size);
        if (written <= 0)
            throw writerError(5, "multipart stream write failed");
        bytes += written;
        size -= written;
    }
}

void writeData(QIODevice &out, const QByteArray &bytes)
{
    writeData(out, bytes.constData(), bytes.size());
}

// The spooled body, or why there is none, handed back from the worker thread.
struct Spooled
{
    // Null when `error` is set by a failed write.
    std::unique_ptr<QTemporaryFile> file;
    std::exception_ptr error;
};

// `relative` beneath the folder `root`, opened one step at a time from the folder's descriptor
// without following a link at any step, and only when it is a regular file; -1 otherwise.
int openBeneath(const QString &root, const QString &relative)
{
    // Empty parts are dropped, so "/a//b.pdf" gives the steps "a" and "b.pdf" and a leading slash
    // still means beneath `root`.
    const QStringList steps = relative.split(u'/', Qt::SkipEmptyParts);
    if (steps.isEmpty())
        return -1;
    for (const QString &step : steps) {
        // O_NOFOLLOW stops links but not "..", which would climb out of the folder, so dot steps
        // are refused by name before anything is opened.
        if (step == QLatin1String(".") || step == QLatin1String(".."))
            return -1;
    }
    int folder = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opens each step but the last as a folder and closes its parent, so one descriptor is held
    // between steps. For "a/b.pdf" the loop runs once, for "a". A failed step leaves `folder` at
    // -1, which ends the loop.
    for (qsizetype i = 0; folder >= 0 && i + 1 < steps.size(); ++i) {
        const int inner = ::openat(
            folder, QFile::encodeName(steps.at(i)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = inner;
    }
    if (folder < 0)
        return -1;
    // Non-blocking so that a pipe put in the file's place cannot hold the open.
    const int file = ::openat(
        folder, QFile::encodeName(steps.constLast()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(folder);
    struct stat info
    {
    };
    // The check is made on the open descriptor, not on the path, so the file examined is the very
    // one that will be read, even if the name is pointed elsewhere meanwhile.
    if (file >= 0 && (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(file);
        return -1;
    }
    return file;
}

bool openSource(QFile &source, const FileUpload &upload)
{
    // Without a folder the path is opened as it stands, links followed; with one, the file has to
    // lie beneath it.
    if (upload.folder.isEmpty()) {
        source.setFileName(upload.filePath);
        return source.open(QIODevice::ReadOnly);
    }
    const int descriptor = openBeneath(upload.folder, upload.pathInFolder);
    if (descriptor < 0)
        return false;
    // Once this succeeds, AutoCloseHandle makes `source` close the descriptor; on failure it is
    // closed here.
    if (!source.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

} // namespace

QString uploadType(const QString &filename)
{
    return MindSourceUpload::uploadType(filename);
}

// Writes the whole body in the order type, title, origins, file, and returns it open and rewound.
// Any throw on the way destroys the QTemporaryFile, which removes the partial body from disk.
// Blocks while it copies, so it is meant for a worker thread.
std::unique_ptr<QTemporaryFile> writeMultipartUploadToTempFile(
    const QString &boundary, const FileUpload &upload, const QString &type, std::stop_token stop)
{
    // The shared temporary folder may be small and is readable by others; the cache is the user's.
    const QString folder = Paths::cacheDir();
    Paths::ensureDir(folder);
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/murmela-mind-XXXXXX.multipart"));
    if (!file->open())
        throw writerError(1, "cannot create multipart temp file");

    writeData(*file, multipart::textField(boundary, QStringLiteral("type"), type));
    writeData(*file, multipart::textField(boundary, QStringLiteral("title"), upload.filename));
    const std::pair<const char *, const std::optional<QString> *> origins[]
        = {{"origin_kind", &upload.originKind}, {"origin_path", &upload.originPath}, {"origin_uri", &upload.originURI}};
    for (const auto &[name, value] : origins) {
        // Absent and empty origins are both skipped, so no blank field is sent. The double star
        // goes through the pointer, then the optional.
        if (request::given(*value))
            writeData(*file, multipart::textField(boundary, QLatin1String(name), **value));
    }
    writeData(*file, multipart::fileHead(boundary, QStringLiteral("file"), upload.filename, upload.mimeType));

    QFile source;
    if (!openSource(source, upload))
        throw writerError(3, "cannot read upload file");
    QByteArray buffer(kUploadCopyBytes, Qt::Uninitialized);
    for (;;) {
        // Checked before every chunk, so a cancel takes effect after one buffer at most, and even
        // an empty file is checked once.
        if (stop.stop_requested())
            throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0)
            throw writerError(4, "upload file read failed");
        // Zero is the end of the file; an empty file gives a part with no bytes.
        if (read == 0)
            break;
        writeData(*file, buffer.constData(), read);
    }
    writeData(*file, "\r\n" + multipart::closing(boundary));
    // The rewind matters because the upload reads the device from its current position; the flush
    // brings out a write error that buffering had held back.
    if (!file->flush() || !file->seek(0))
        throw writerError(5, "multipart stream write failed");
    return file;
}

QCoro::Task<Source> uploadSourceFileFromDisk(QString baseURL, QString token, FileUpload upload, std::stop_token stop)
{
    MindHttp::QueryItems query;
    if (request::given(upload.dedup))
        query.append({QStringLiteral("dedup"), *upload.dedup});
    const QUrl url = MindHttp::address(
        MindHttp::joined(baseURL, request::under("/mind/notebooks/", upload.notebookID, "/sources")), query);
    // Checked before the spooling, so a bad address costs no copy of the file.
    if (!url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    const QString boundary = multipart::newBoundary();

    // Copying a large file takes a while: off this thread, and the file comes back to it.
    QThread *home = QThread::currentThread();
    // The worker gets copies of what it needs. Failures travel back inside the result and are
    // thrown again on the awaiting side. The result is shared because a Spooled, holding a
    // unique_ptr, cannot itself be copied.
    QFuture<std::shared_ptr<Spooled>> spooling = QtConcurrent::run([boundary, upload, stop, home] {
        auto result = std::make_shared<Spooled>();
        try {
            result->file = writeMultipartUploadToTempFile(boundary, upload, uploadType(upload.filename), stop);
            // Has to happen on the worker: a QObject can be moved only from the thread it lives
            // in.
            result->file->moveToThread(home);
        } catch (...) {
            result->error = std::current_exception();
        }
        return result;
    });
    const std::shared_ptr<Spooled> spooled = co_await awaitFromLoop(spooling);
    if (spooled->error)
        std::rethrow_exception(spooled->error);
    // Removed when this frame ends, whatever the outcome.
    const std::unique_ptr<QTemporaryFile> body = std::move(spooled->file);

    MindHttp::Exchange exchange;
    exchange.method = "POST";
    exchange.url = url;
    exchange.token = token;
    // A bare pointer: `body` stays the owner and has to outlive the exchange awaited below.
    exchange.bodyDevice = body.get();
    // The same boundary the spooled parts were written with; another one would make the body
    // unreadable to the server.
    exchange.contentType = multipart::contentType(boundary);
    exchange.idleMs = kUploadIdleMs;
    exchange.totalMs = kUploadTotalMs;
    exchange.stop = stop;
    auto pendingExchange = MindHttp::exchange(std::move(exchange));
    const MindHttp::Reply reply = co_await std::move(pendingExchange);
    throwIfError(reply);
    const Source source = decodeRecord<Source>(reply.body);
    // A success status is not enough: the decoded source is examined for a failure of its own
    // before it is returned.
    throwIfSourceFailed(source);
    co_return source;
}

} // namespace murmela::MindClient
