/*
 * Uploads a folder's files one at a time and sorts each outcome into created, replaced, skipped or
 * failed. Each attempt runs through uploadOnce, which asks its token source for an access token
 * and, after a 401, makes at most one more request. Retrying beyond that is left to withRetry,
 * which ingestFiles wraps around uploadOnce. A file that fails is counted and logged, and never
 * ends the run.
 */
#include "mind/ingest/CloudSourceIngestor.h"

#include <QDir>
#include <QFileInfo>

#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/ingest/FolderImport.h"
#include "mind/upload/MindSourceUpload.h"

namespace murmela {

namespace {

// The domain is compared as well as the code, because hostTokens also throws a 401, under
// "AuthStore", when no host is installed; that one is not the service refusing a token.
bool isUnauthorized(const std::exception &error)
{
    const auto *own = dynamic_cast<const Error *>(&error);
    return own && own->domain() == QLatin1String(MindClient::kErrorDomain) && own->code() == 401;
}

// Empty when the source has no meta, lacks the key or holds a value that is not a string;
// ingestFiles then counts the file as created.
QString ingestAction(const MindClient::Source &source)
{
    if (!source.meta)
        return {};
    const auto found = source.meta->constFind(QStringLiteral("ingest_action"));
    if (found == source.meta->constEnd())
        return {};
    return found->toJson().toString();
}

// The installed host's token for `baseURL`, refreshed now when `refreshed`.
MindTokenSource hostTokens(QString baseURL, bool refreshed)
{
    // The host is looked up on each call, not when the source is made. The captures live in the
    // closure and not in the coroutine's frame, so they are read only before the first co_await.
    return [baseURL, refreshed]() -> QCoro::Task<QString> {
        MindHost *host = MindHost::installed();
        if (!host)
            throw Error(QStringLiteral("AuthStore"), 401, AppLanguageStore::shared().t(u"mind.signInRequired"));
        QCoro::Task<QString> asked = refreshed ? host->refreshedAccessToken(baseURL) : host->validAccessToken(baseURL);
        QString token = co_await std::move(asked);
        co_return token;
    };
}

} // namespace

MindTokenSource MindUploadTokens::fromHost(QString baseURL)
{
    return hostTokens(std::move(baseURL), false);
}

MindTokenSource MindUploadTokens::refreshedFromHost(QString baseURL)
{
    return hostTokens(std::move(baseURL), true);
}

QCoro::Task<MindClient::Source> MindUploadTokens::uploadOnce(
    QString baseURL, MindTokenSource tokens, MindClient::FileUpload upload, MindTokenSource refreshed)
{
    auto pendingTokens2 = tokens();
    QString token = co_await std::move(pendingTokens2);
    try {
        auto pendingUploadSourceFileFromDisk = MindClient::uploadSourceFileFromDisk(baseURL, token, upload);
        // Awaited inside the try: returning the task unawaited would let its failure pass the
        // handler below.
        co_return co_await std::move(pendingUploadSourceFileFromDisk);
    } catch (const std::exception &error) {
        if (!isUnauthorized(error))
            throw;
    }
    // Refused: a token replaced meanwhile is worth another request; one that still looks valid by
    // its clock is refreshed first, where the caller can force that.
    auto pendingTokens = tokens();
    QString fresh = co_await std::move(pendingTokens);
    // Say "A" was refused. If the source now gives "B", "B" is sent at once; if it still gives
    // "A", `refreshed` supplies the token to send, and without `refreshed` the 401 is thrown again
    // with no second request.
    if (fresh == token && refreshed) {
        QCoro::Task<QString> forcing = refreshed();
        fresh = co_await std::move(forcing);
    }
    if (fresh == token && !refreshed)
        throw Error(QString::fromLatin1(MindClient::kErrorDomain), 401, QStringLiteral("HTTP 401"));
    // Outside the try, so a second refusal goes straight to the caller and cannot loop.
    auto pendingUploadSourceFileFromDisk = MindClient::uploadSourceFileFromDisk(baseURL, fresh, upload);
    co_return co_await std::move(pendingUploadSourceFileFromDisk);
}

QCoro::Task<CloudIngestResult> CloudSourceIngestor::ingestFiles(Run run)
{
    if (run.files.isEmpty())
        throw CloudIngestError(CloudIngestError::Kind::noSupportedFiles);
    const QString root = QFileInfo(run.folder).absoluteFilePath();
    const int total = int(run.files.size());
    CloudIngestResult result;
    // Called before a file is handled, so the counts cover the files before it: at the second of
    // three files the position is 2 while the counts describe the first. Failures are not part of
    // the progress.
    auto report = [&](int scanned) {
        if (run.onProgress)
            run.onProgress({scanned, result.created + result.replaced, result.skipped, total});
    };
    for (int i = 0; i < total; ++i) {
        const QString path = run.files.at(i);
        report(i + 1);
        const QFileInfo info(path);
        const QString name = info.fileName();
        // A missing path, a directory and an empty file all end up as size 0 and count as failed
        // without a request.
        const qint64 size = info.exists() && info.isFile() ? info.size() : 0;
        if (size <= 0) {
            ++result.failed;
            continue;
        }
        if (size > FolderScan::kMaxUploadBytes) {
            MurmelaLog::error(QStringLiteral("Mind folder [ingest] skip over cap %1 %2B").arg(name).arg(size));
            ++result.failed;
            continue;
        }
        MindClient::FileUpload upload;
        upload.notebookID = run.notebookID;
        upload.filePath = path;
        upload.filename = name;
        upload.mimeType = MindSourceUpload::mimeType(name);
        upload.originKind = QStringLiteral("local_file");
        const QString relative = FolderScan::relativePath(path, root);
        if (!relative.isEmpty())
            upload.originPath = relative;
        // Read beneath the chosen folder, whatever its subfolders have become since the scan.
        upload.folder = root;
        // relativePath falls back to the bare file name for a path outside the root. That name
        // would point at another place beneath the folder, so the field is left empty instead.
        upload.pathInFolder
            = QDir::cleanPath(path).startsWith(QDir::cleanPath(root) + QLatin1Char('/')) ? relative : QString();
        if (run.dedup)
            upload.dedup = toRaw(*run.dedup);
        try {
            // Held in a local: a temporary argument of an awaited call may not outlive its suspension.
            auto attempt = [base = run.baseURL, tokens = run.tokens, upload] {
                // No `refreshed` is passed, so a 401 with an unchanged token leaves uploadOnce as
                // an error. The closure holds its own copies, which lets it be called again for
                // another attempt.
                return MindUploadTokens::uploadOnce(base, tokens, upload);
            };
            QCoro::Task<MindClient::Source> uploading = MindUploadReliability::withRetry(
                MindUploadReliability::kMaxAttempts, std::function<bool()>(), {}, std::move(attempt), run.environment);
            const MindClient::Source source = co_await std::move(uploading);
            // Both lists grow together and only after a successful upload, so the same index names
            // a source and its file, skipped duplicates included.
            result.sources.append(source);
            result.acceptedFiles.append(path);
            const QString action = ingestAction(source);
            if (action == QLatin1String("skipped_duplicate")) {
                ++result.skipped;
                result.duplicatePairs.append({name, source.id, source.title});
            } else if (action == QLatin1String("replaced")) {
                ++result.replaced;
            } else {
                ++result.created;
            }
        } catch (const std::exception &error) {
            MurmelaLog::error(
                QStringLiteral("Mind folder [ingest] upload fail ") + name + QStringLiteral(": ") + describe(error));
            ++result.failed;
        }
    }
    // The report inside the loop came before the last file's outcome; this one carries the final
    // counts.
    report(total);
    MurmelaLog::info(QStringLiteral("Mind folder [ingest] done created=%1 replaced=%2 skipped=%3 failed=%4 total=%5")
                         .arg(result.created)
                         .arg(result.replaced)
                         .arg(result.skipped)
                         .arg(result.failed)
                         .arg(total));
    co_return result;
}

} // namespace murmela
