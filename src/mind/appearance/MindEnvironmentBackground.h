#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "base/RawValues.h"

namespace murmela {

// The anchor of the background picture, written as a style-sheet position, horizontal first.
enum class MindEnvironmentImagePosition { center, top, bottom, left, right };
MURMELA_RAW_VALUES(MindEnvironmentImagePosition, {MindEnvironmentImagePosition::center, "50% 50%"},
    {MindEnvironmentImagePosition::top, "50% 20%"}, {MindEnvironmentImagePosition::bottom, "50% 80%"},
    {MindEnvironmentImagePosition::left, "20% 50%"}, {MindEnvironmentImagePosition::right, "80% 50%"})

namespace MindEnvironmentImagePositions {

// The position whose text form is exactly `text`; `center` for none or any other text.
MindEnvironmentImagePosition parse(const std::optional<QString> &text);
// The anchor, 0 at the left and top edges, 1 at the right and bottom ones.
QPointF unitPoint(MindEnvironmentImagePosition position);
// "center", "top"...: the name of the case, as the panel's text keys end.
QString name(MindEnvironmentImagePosition position);

} // namespace MindEnvironmentImagePositions

// The one local copy of the user's background picture, "mind-env-background.jpg" in the data folder.
namespace MindEnvironmentLocalImage {

inline constexpr qint64 kMaxBytes = 12 * 1024 * 1024;
inline constexpr int kMaxSide = 1920;
inline constexpr int kJpegQuality = 76;

enum class ImportError { tooLarge, decodeFailed, encodeFailed, fileFailed };

// What an import came to: no error, or one with the file system's own text for fileFailed.
struct ImportOutcome
{
    std::optional<ImportError> error;
    QString systemMessage;
};

// The path of the local copy; its folder is created first (a failure is ignored).
QString storagePath();
bool exists();
// The stored size of a picture of nominal size `size`: the longer side at most 1920, never
// enlarged, each side rounded half away from zero and at least 1.
QSize targetSize(QSize size);
// Replaces the local copy with the picture of the file at `path`, scaled while it is decoded and
// encoded as JPEG, written whole or not at all. Any thread; the previous copy stays on failure.
ImportOutcome importFileNow(const QString &path);
// The same on a worker thread, so that a large photo does not hold up the window.
QCoro::Task<ImportOutcome> importFile(QString path);
// The text shown for a failed import. Main thread.
QString describe(const ImportOutcome &outcome);
// Writes `bytes` as the local copy unchanged; false for empty bytes or a failed write.
bool importData(const QByteArray &bytes);
// Deletes the local copy; a missing file or a failure is ignored.
void remove();

} // namespace MindEnvironmentLocalImage

// The account's copy of the picture at "/sync/preferences/mind-environment-background". The
// version of the copy the local file matches is kept as "mind_env_bg_cloud_version" (0: none
// known). An upload or delete that did not reach the service stays pending and is tried again at
// the next preference pull. Main thread; nothing is logged.
namespace MindEnvironmentCloudBackground {

enum class Pending { none, upload, remove };

// The address under `baseURL`; invalid when that is no http(s) address.
QUrl address(const QString &baseURL);
// The multipart body of an upload of `jpeg` with `boundary`.
QByteArray multipartBody(const QString &boundary, const QByteArray &jpeg);

qint64 cloudVersion();
Pending pending();
// Marks the transfer the next pull must finish; `remove` replaces a pending upload and back.
void setPending(Pending transfer);

// Sends the local copy; true when the service answered 200 (its "version" is then kept) or there
// is nothing to send. Clears a pending upload on success.
QCoro::Task<bool> uploadLocalIfPresent(QString baseURL, QString token);
// Deletes the account's copy; true on a 2xx or 404 answer, which alone resets the version to 0
// and clears a pending delete.
QCoro::Task<bool> deleteCloud(QString baseURL, QString token);
// Fetches the account's copy when `ref`'s integer "version" is newer than the local one and no
// transfer of this device is pending. The answer must be 200, at most 12 MiB and decode as a
// picture before it replaces the local copy; only then is the version kept. True when the local
// copy was replaced.
QCoro::Task<bool> downloadIfNeeded(QString baseURL, QString token, QJsonObject ref);
// Finishes the pending transfer, if any; true when none is left.
QCoro::Task<bool> retryPending(QString baseURL, QString token);

} // namespace MindEnvironmentCloudBackground

} // namespace murmela
