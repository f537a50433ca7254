/*
 * Finds an archived copy of a web page and keeps it on disk. fetch() first looks in the cache
 * folder; on a miss it asks the availability service, downloads the copy it names, and stores the
 * page and its index entry. Disk work goes through offThread(), while the requests are awaited in
 * the coroutine. The fully encoded address ties the steps together: it is the index key, the query
 * value and the source of the page file's name. A result without cachedFile means that nothing was
 * kept, so the next fetch asks again.
 */
#include "mind/ingest/MindWebSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/AtomicFile.h"
#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/Error.h"
#include "base/FutureAwait.h"

namespace murmela::MindWebSnapshot {

namespace {

// Saves of the index read, change and rewrite it whole: one at a time.
QMutex g_indexLock;

QString indexPath(const QString &folder)
{
    return folder + QStringLiteral("/index.json");
}

// Absent values leave their key out rather than writing null. The file path is written as a file
// URL, which loadCached() turns back into a path, so the two must change together.
QJsonObject toJson(const MindWebSnapshotResult &result)
{
    QJsonObject object {{QStringLiteral("pageURL"), result.pageURL}};
    if (result.snapshotURL)
        object.insert(QStringLiteral("snapshotURL"), *result.snapshotURL);
    if (result.archivedAt)
        object.insert(QStringLiteral("archivedAt"), *result.archivedAt);
    if (result.cachedFile)
        object.insert(QStringLiteral("cachedFile"), QUrl::fromLocalFile(*result.cachedFile).toString());
    return object;
}

// A missing key and a value of another type both give none.
std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A missing, unreadable or malformed index gives none, which loadCached() treats as a miss and
// saveIndex() as an empty index to start from. It takes no lock itself: both callers already hold
// g_indexLock, and a QMutex is not recursive, so locking here would deadlock.
std::optional<QJsonObject> readIndex(const QString &folder)
{
    QFile file(indexPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// A hit needs both an index entry and a page file that still exists, so deleting a page by hand
// simply leads to a new download.
std::optional<MindWebSnapshotResult> loadCached(const QString &folder, const QString &pageURL)
{
    const QMutexLocker lock(&g_indexLock);
    const std::optional<QJsonObject> index = readIndex(folder);
    if (!index)
        return std::nullopt;
    const QJsonValue entry = index->value(pageURL);
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject object = entry.toObject();
    const std::optional<QString> cached = text(object, QStringLiteral("cachedFile"));
    if (!cached)
        return std::nullopt;
    const QString path = QUrl(*cached).toLocalFile();
    // toLocalFile() gives an empty path for an address that is not a file URL.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    return MindWebSnapshotResult {text(object, QStringLiteral("pageURL")).value_or(pageURL),
        text(object, QStringLiteral("snapshotURL")), text(object, QStringLiteral("archivedAt")), path};
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    return AtomicFile::replace(path, bytes);
}

// Failures are not reported: the next fetch of that address misses and downloads again.
void saveIndex(const QString &folder, const MindWebSnapshotResult &result)
{
    // The lock spans reading, changing and writing; if it were released in between, two saves
    // could start from the same index and the later one would drop the other's entry.
    const QMutexLocker lock(&g_indexLock);
    QJsonObject index = readIndex(folder).value_or(QJsonObject());
    index.insert(result.pageURL, toJson(result));
    writeWhole(indexPath(folder), QJsonDocument(index).toJson(QJsonDocument::Compact));
}

// The page stored and indexed; none when it could not be written.
std::optional<MindWebSnapshotResult> store(const QString &folder, MindWebSnapshotResult result, const QByteArray &page)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + pageFileName(result.pageURL);
    // The page is written before the index, so a failed write leaves no new entry pointing at a
    // missing page.
    if (!writeWhole(path, page))
        return std::nullopt;
    result.cachedFile = path;
    saveIndex(folder, result);
    return result;
}

// The availability answer's closest copy; each key may be absent or null, a key of another type
// fails the decoding.
struct Closest
{
    bool available = false;
    std::optional<QString> url;
    std::optional<QString> timestamp;
};

// Absent parts fall through to the defaults: an answer with an empty "archived_snapshots" object
// gives available = false and no address. A body that is not a JSON object throws, as does a wrong
// type, such as "available" given as the text "true".
Closest closestOf(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (!document.isObject())
        throw Error(QStringLiteral("json"), 0, parseError.errorString());
    const auto member = [](const QJsonValue &container, const char *name, QJsonValue::Type type) {
        // A container that is itself null yields undefined here, so the lookups can be chained
        // without checking each level.
        const QJsonValue value = container.isObject() ? container.toObject().value(QLatin1String(name)) : QJsonValue();
        if (value.isUndefined() || value.isNull())
            return QJsonValue();
        if (value.type() != type)
            throw Error(
                QStringLiteral("json"), 0, QStringLiteral("unexpected type of \"%1\"").arg(QLatin1String(name)));
        return value;
    };
    const QJsonValue snapshots = member(document.object(), "archived_snapshots", QJsonValue::Object);
    const QJsonValue closest = member(snapshots, "closest", QJsonValue::Object);
    Closest found;
    found.available = member(closest, "available", QJsonValue::Bool).toBool(false);
    const QJsonValue url = member(closest, "url", QJsonValue::String);
    if (url.isString())
        found.url = url.toString();
    const QJsonValue timestamp = member(closest, "timestamp", QJsonValue::String);
    if (timestamp.isString())
        found.timestamp = timestamp.toString();
    return found;
}

void requireSuccess(const AccountHttp::Reply &answer)
{
    if (!answer.isSuccess())
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("bad server response"));
}

// store() reports a failed write as none from the worker thread; here it becomes the error that
// fetch() throws.
MindWebSnapshotResult requireStored(const std::optional<MindWebSnapshotResult> &stored)
{
    if (!stored)
        throw Error(QStringLiteral("MindWebSnapshot"), 1, QStringLiteral("cannot write the page copy"));
    return *stored;
}

// The work is taken by value and must own what it uses, since it runs on another thread; both
// callers capture copies.
template <typename Work> auto offThread(Work work) -> QCoro::Task<decltype(work())>
{
    QFuture<decltype(work())> future = QtConcurrent::run(std::move(work));
    co_return co_await awaitFromLoop(future);
}

} // namespace

QString defaultCacheFolder()
{
    return QDir::homePath() + QStringLiteral("/.murmela/mind-web-snapshots");
}

QString pageFileName(const QString &pageURL)
{
    const QByteArray utf8 = pageURL.toUtf8();
    QString name = pageURL.isEmpty() || !utf8.isEmpty()
        ? QString::fromLatin1(utf8.toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'))
        : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return name + QStringLiteral(".html");
}

QCoro::Task<MindWebSnapshotResult> fetch(QUrl pageURL, Options options)
{
    const QString key = pageURL.toString(QUrl::FullyEncoded);
    const QString folder = options.cacheFolder.isEmpty() ? defaultCacheFolder() : options.cacheFolder;
    const auto lookUp = [folder, key] { return loadCached(folder, key); };
    // Tasks named, not temporaries of the await: GCC 12 mishandles those.
    QCoro::Task<std::optional<MindWebSnapshotResult>> lookingUp = offThread(lookUp);
    const std::optional<MindWebSnapshotResult> hit = co_await std::move(lookingUp);
    if (hit)
        co_return *hit;

    const QUrl available = AccountHttp::withQueryItem(
        AccountHttp::joined(options.archiveBase, QStringLiteral("/wayback/available")), QStringLiteral("url"), key);
    // Checked before any request is made, so an unusable archive setting fails as badURL and not
    // as a transport error.
    if (!available.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    AccountHttp::Request asking;
    asking.url = available;
    QCoro::Task<AccountHttp::Reply> askingTask = AccountHttp::exchange(asking);
    const AccountHttp::Reply answer = co_await std::move(askingTask);
    requireSuccess(answer);
    const Closest closest = closestOf(answer.body);
    // The timestamp is filled in even when no copy is available; the two optional fields around it
    // are set only as the later steps succeed.
    MindWebSnapshotResult result {key, std::nullopt, closest.timestamp, std::nullopt};
    if (!closest.available)
        co_return result;
    // Set before the address is checked, so a copy that is not downloaded is still reported to the
    // caller.
    result.snapshotURL = closest.url;
    if (!result.snapshotURL)
        co_return result;
    // Only a web address is fetched: the loader would also read file:, qrc: and data: addresses.
    const QUrl copy(*result.snapshotURL, QUrl::StrictMode);
    const QString scheme = copy.scheme().toLower();
    if (!copy.isValid() || copy.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return result;

    AccountHttp::Request downloading;
    downloading.url = copy;
    QCoro::Task<AccountHttp::Reply> downloadingTask = AccountHttp::exchange(downloading);
    const AccountHttp::Reply page = co_await std::move(downloadingTask);
    // An error page is not the copy: nothing is kept, and the next request asks again.
    if (!page.isSuccess())
        co_return result;
    // The body and the result are captured by value, so the worker has its own hold on them.
    // store() fills in cachedFile on its copy, which is the one returned.
    const auto storing = [folder, result, body = page.body] { return store(folder, result, body); };
    QCoro::Task<std::optional<MindWebSnapshotResult>> storingTask = offThread(storing);
    const std::optional<MindWebSnapshotResult> stored = co_await std::move(storingTask);
    co_return requireStored(stored);
}

} // namespace murmela::MindWebSnapshot
