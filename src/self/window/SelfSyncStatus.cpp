/*
 * Turns the offline queue's length and the time of the last sync into at most one line of text, in
 * which a backlog hides the time. The queue is read from disk at each call and nothing is cached.
 */
#include "self/window/SelfSyncStatus.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include "base/Paths.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/L10n/UiText.h"

namespace murmela::SelfSyncStatus {

QString queueFilePath()
{
    return QDir(Paths::dataDir()).filePath(QStringLiteral("self_offline_queue.json"));
}

int queuedRequestCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Broken JSON gives a null document, which is not an array and counts as 0; "[{}, {}]" counts
    // as 2.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isArray() ? int(document.array().size()) : 0;
}

std::optional<QString> statusLine(int backlog, const std::optional<QDateTime> &lastSyncedAt)
{
    if (backlog >= 1)
        return uiCountText(u"self.sync.offlineQueue", backlog);
    if (lastSyncedAt) {
        // Only the local time of day is shown, without a date.
        const QString time = QLocale(toRaw(AppLanguageStore::shared().current()))
                                 .toString(lastSyncedAt->toLocalTime().time(), QLocale::ShortFormat);
        return AppLanguageStore::fillPlaceholders(uitext::t(u"self.sync.lastSync"), {time});
    }
    return std::nullopt;
}

} // namespace murmela::SelfSyncStatus
