/*
 * Keeps one background picture in a local file and in step with the account's copy. An import
 * decodes the chosen file, limits its size and stores it as JPEG; the cloud functions upload,
 * delete or download that same file. Two stored settings steer the transfers: the last known cloud
 * version, and a pending upload or removal that retryPending carries out later. The transfers
 * return false instead of throwing when a request fails, and leave the pending mark in place for
 * another try.
 */
#include "mind/appearance/MindEnvironmentBackground.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/AtomicFile.h"
#include "base/FutureAwait.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindHttp.h"

namespace murmela {

namespace MindEnvironmentImagePositions {

// Missing and unknown texts both give center.
MindEnvironmentImagePosition parse(const std::optional<QString> &text)
{
    if (!text)
        return MindEnvironmentImagePosition::center;
    return MindEnvironmentImagePositionRawValues.valueOr(*text, MindEnvironmentImagePosition::center);
}

// Coordinates are fractions from the top left: top is 0.2 down and left is 0.2 across, so the edge
// positions stay a fifth away from the border.
QPointF unitPoint(MindEnvironmentImagePosition position)
{
    switch (position) {
    case MindEnvironmentImagePosition::center:
        return {0.5, 0.5};
    case MindEnvironmentImagePosition::top:
        return {0.5, 0.2};
    case MindEnvironmentImagePosition::bottom:
        return {0.5, 0.8};
    case MindEnvironmentImagePosition::left:
        return {0.2, 0.5};
    case MindEnvironmentImagePosition::right:
        return {0.8, 0.5};
    }
    return {0.5, 0.5};
}

QString name(MindEnvironmentImagePosition position)
{
    switch (position) {
    case MindEnvironmentImagePosition::center:
        return QStringLiteral("center");
    case MindEnvironmentImagePosition::top:
        return QStringLiteral("top");
    case MindEnvironmentImagePosition::bottom:
        return QStringLiteral("bottom");
    case MindEnvironmentImagePosition::left:
        return QStringLiteral("left");
    case MindEnvironmentImagePosition::right:
        return QStringLiteral("right");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace MindEnvironmentImagePositions

namespace MindEnvironmentLocalImage {

namespace {

int scaledSide(int side, double scale)
{
    // Very thin pictures could round to nothing: side 3 at scale 0.1 gives 0.3, which rounds to 0
    // and is raised to 1.
    return std::max(1, int(std::round(side * scale)));
}

// The message pointer may be null when the caller does not need the reason.
bool writeWhole(const QByteArray &bytes, QString *message)
{
    // The user's own picture: private, and whole or not at all.
    return AtomicFile::replace(storagePath(), bytes, 0600, message);
}

} // namespace

// Creates the folder on each call, so a writer needs no preparation. The name is fixed, so a new
// picture replaces the previous one.
QString storagePath()
{
    const QString folder = Paths::appSupportDir();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/mind-env-background.jpg");
}

bool exists()
{
    return QFileInfo(storagePath()).isFile();
}

// Scales the longer side down to kMaxSide and never enlarges: were the limit 2000, 4000x3000 would
// become 2000x1500 and 800x600 would stay. An empty or unknown size gives an invalid QSize, which
// importFileNow reports as a decoding failure.
QSize targetSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const double scale = std::min(double(kMaxSide) / std::max(size.width(), size.height()), 1.0);
    return {scaledSide(size.width(), scale), scaledSide(size.height(), scale)};
}

// Blocks while it reads, decodes and writes, so importFile runs it on a worker thread. The stored
// picture is replaced only in the last step; an earlier failure leaves it untouched.
ImportOutcome importFileNow(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {ImportError::fileFailed, QFile(path).errorString()};
    // Checked before decoding, so an oversized file costs no decoding work; exactly kMaxBytes
    // still passes.
    if (info.size() > kMaxBytes)
        return {ImportError::tooLarge, {}};

    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize nominal = reader.size();
    const QSize target = targetSize(nominal);
    if (!target.isValid())
        return {ImportError::decodeFailed, {}};
    // Decoded straight at the stored size: a large photo is never held at full size.
    if (target != nominal)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {ImportError::decodeFailed, {}};
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    // JPEG has no transparency, so the picture is converted to a format without an alpha channel
    // first.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)) || jpeg.isEmpty())
        return {ImportError::encodeFailed, {}};
    QString message;
    if (!writeWhole(jpeg, &message))
        return {ImportError::fileFailed, message};
    // An outcome without an error means success.
    return {};
}

QCoro::Task<ImportOutcome> importFile(QString path)
{
    QFuture<ImportOutcome> work = QtConcurrent::run(&importFileNow, path);
    co_return co_await awaitFromLoop(work);
}

// Success gives an empty text. File failures show the system's message, the other errors a
// translated one.
QString describe(const ImportOutcome &outcome)
{
    if (!outcome.error)
        return {};
    AppLanguageStore &language = AppLanguageStore::shared();
    switch (*outcome.error) {
    case ImportError::tooLarge:
        return language.t(u"mind.customize.imageTooLarge");
    case ImportError::decodeFailed:
        return language.t(u"mind.customize.imageDecodeFailed");
    case ImportError::encodeFailed:
        return language.t(u"mind.customize.imageEncodeFailed");
    case ImportError::fileFailed:
        return outcome.systemMessage;
    }
    return {};
}

// Stores the bytes as they are, without decoding or scaling, so the caller must check that they
// form a picture. Empty input is refused and leaves the present file alone.
bool importData(const QByteArray &bytes)
{
    return !bytes.isEmpty() && writeWhole(bytes, nullptr);
}

// Deletes the local file only; the pending mark and the cloud version are left to the caller.
void remove()
{
    QFile::remove(storagePath());
}

} // namespace MindEnvironmentLocalImage

namespace MindEnvironmentCloudBackground {

namespace {

const QString kVersionKey = QStringLiteral("mind_env_bg_cloud_version");
const QString kPendingKey = QStringLiteral("murmela.mind_env.bg_pending");

void setCloudVersion(qint64 version)
{
    // Negative versions are stored as 0, the value that also stands for no known cloud copy.
    UserDefaults::shared().setValue(kVersionKey, std::max<qint64>(version, 0));
}

MindHttp::Exchange request(QByteArray method, const QUrl &url, const QString &token)
{
    MindHttp::Exchange exchange;
    exchange.method = std::move(method);
    exchange.url = url;
    exchange.token = token;
    // Bounds the whole transfer, so one that trickles along and keeps resetting the idle timer
    // still ends.
    exchange.totalMs = MindHttp::kTimeoutMs;
    return exchange;
}

// Accepts only JSON numbers that are whole: 3 and 3.0 give 3, while 2.5 and the text "3" give
// nothing. The limit of 9.0e15 lies just below 2^53, up to which a double holds every integer
// exactly.
std::optional<qint64> integerVersion(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

// Decodes the whole picture, which is why downloadIfNeeded runs it on a worker thread.
bool decodesAsPicture(const QByteArray &bytes)
{
    return !QImage::fromData(bytes).isNull();
}

} // namespace

QUrl address(const QString &baseURL)
{
    return MindHttp::address(
        MindHttp::joined(baseURL, QStringLiteral("/sync/preferences/mind-environment-background")));
}

// The blank line ends the part's headers. The line break before the closing boundary belongs to
// the delimiter and not to the picture, and the two trailing dashes mark the end of the body.
QByteArray multipartBody(const QString &boundary, const QByteArray &jpeg)
{
    QByteArray body;
    body += "--" + boundary.toUtf8() + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"mind-env-background.jpg\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    body += jpeg;
    body += "\r\n--" + boundary.toUtf8() + "--\r\n";
    return body;
}

qint64 cloudVersion()
{
    return std::max<qint64>(UserDefaults::shared().value(kVersionKey, 0).toLongLong(), 0);
}

// Removal is stored as "delete". An absent or unknown text reads as none.
Pending pending()
{
    const QString text = UserDefaults::shared().stringValue(kPendingKey);
    if (text == u"upload")
        return Pending::upload;
    if (text == u"delete")
        return Pending::remove;
    return Pending::none;
}

void setPending(Pending transfer)
{
    switch (transfer) {
    case Pending::none:
        UserDefaults::shared().remove(kPendingKey);
        break;
    case Pending::upload:
        UserDefaults::shared().setValue(kPendingKey, QStringLiteral("upload"));
        break;
    case Pending::remove:
        UserDefaults::shared().setValue(kPendingKey, QStringLiteral("delete"));
        break;
    }
}

// True means that nothing is left to upload, which includes having no local picture; a leftover
// upload mark is then dropped. On false the mark stays as it was.
QCoro::Task<bool> uploadLocalIfPresent(QString baseURL, QString token)
{
    QFile file(MindEnvironmentLocalImage::storagePath());
    if (!file.exists()) {
        if (pending() == Pending::upload)
            setPending(Pending::none);
        co_return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        co_return false;
    const QByteArray jpeg = file.readAll();
    file.close();
    const QUrl url = address(baseURL);
    if (!url.isValid())
        co_return false;

    // A fresh random boundary per upload makes it practically impossible for the delimiter to
    // occur inside the picture's bytes.
    const QString boundary
        = QStringLiteral("MurmelaBoundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    MindHttp::Exchange exchange = request("POST", url, token);
    exchange.body = multipartBody(boundary, jpeg);
    exchange.contentType = "multipart/form-data; boundary=" + boundary.toUtf8();
    MindHttp::Reply reply;
    try {
        auto pendingExchange = MindHttp::exchange(std::move(exchange));
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &) {
        co_return false;
    }
    // Stricter than isSuccess(): another 2xx status, or none, counts as a failure.
    if (reply.status != 200)
        co_return false;
    const QJsonDocument answer = QJsonDocument::fromJson(reply.body);
    // An answer without a usable version still counts as uploaded; the stored version then stays
    // as it was.
    if (const auto version = integerVersion(answer.object().value(QStringLiteral("version"))))
        setCloudVersion(*version);
    // Read again after the wait, so a removal recorded while the upload ran stays pending.
    if (pending() == Pending::upload)
        setPending(Pending::none);
    co_return true;
}

QCoro::Task<bool> deleteCloud(QString baseURL, QString token)
{
    const QUrl url = address(baseURL);
    if (!url.isValid())
        co_return false;
    MindHttp::Reply reply;
    try {
        auto pendingExchange = MindHttp::exchange(request("DELETE", url, token));
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &) {
        co_return false;
    }
    // Gone already counts as deleted; anything else leaves the account's copy where it was.
    const int status = reply.status.value_or(0);
    if (!((status >= 200 && status <= 299) || status == 404))
        co_return false;
    // Back to 0, so any positive version announced later counts as new.
    setCloudVersion(0);
    if (pending() == Pending::remove)
        setPending(Pending::none);
    co_return true;
}

// True only when a new picture was stored; false covers both nothing to do and failure.
QCoro::Task<bool> downloadIfNeeded(QString baseURL, QString token, QJsonObject ref)
{
    const std::optional<qint64> version = integerVersion(ref.value(QStringLiteral("version")));
    // With version 4 stored, an announced 4 is skipped and 5 is fetched.
    if (!version || cloudVersion() >= *version)
        co_return false;
    // A picture chosen or removed here that has not reached the account is the newer one.
    if (pending() != Pending::none)
        co_return false;
    const QUrl url = address(baseURL);
    if (!url.isValid())
        co_return false;

    QByteArray bytes;
    bool tooLarge = false;
    MindHttp::BodyReader reader;
    // Other statuses are buffered in the reply instead, so an error page never mixes with the
    // picture's bytes.
    reader.accepts = [](int status, const QByteArray &) { return status == 200; };
    // Limits the download while it streams, since exchange() caps buffered replies only. Returning
    // true ends the exchange early without an exception and with status 200, so tooLarge has to be
    // tested afterwards.
    reader.onBytes = [&bytes, &tooLarge](const QByteArray &piece) {
        bytes += piece;
        tooLarge = bytes.size() > MindEnvironmentLocalImage::kMaxBytes;
        return tooLarge;
    };
    MindHttp::Reply reply;
    try {
        auto pendingExchange = MindHttp::exchange(request("GET", url, token), reader);
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &) {
        co_return false;
    }
    if (reply.status != 200 || tooLarge || bytes.isEmpty())
        co_return false;
    // Bytes that do not decode are dropped here, before they could replace a working local
    // picture.
    QFuture<bool> decoding = QtConcurrent::run(&decodesAsPicture, bytes);
    if (!co_await awaitFromLoop(decoding))
        co_return false;
    if (!MindEnvironmentLocalImage::importData(bytes))
        co_return false;
    // Recorded only after the file is written; the other order would mark a failed write as
    // current and prevent another download.
    setCloudVersion(*version);
    co_return true;
}

// True when nothing is pending. The called transfer clears its own mark on success, so a failed
// one is tried again at the next call.
QCoro::Task<bool> retryPending(QString baseURL, QString token)
{
    switch (pending()) {
    case Pending::none:
        co_return true;
    case Pending::upload: {
        auto uploading = uploadLocalIfPresent(baseURL, token);
        co_return co_await std::move(uploading);
    }
    case Pending::remove: {
        auto deleting = deleteCloud(baseURL, token);
        co_return co_await std::move(deleting);
    }
    }
    co_return true;
}

} // namespace MindEnvironmentCloudBackground

} // namespace murmela
