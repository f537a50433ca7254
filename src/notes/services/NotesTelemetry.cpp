/*
 * Keeps two tables of integers in the user defaults, one of event counts and one of latency sums,
 * and hands sync failures to the telemetry client. Counts and latencies share one routine that,
 * under a process-wide mutex, reads a whole table, adds to one entry and writes the whole table
 * back. The failure report touches neither table.
 */
#include "notes/services/NotesTelemetry.h"

#include <limits>
#include <mutex>

#include <QVariantMap>

#include "account/TelemetryClient.h"
#include "base/UserDefaults.h"

namespace murmela {

namespace {

// Read-modify-write of one table: without this, two threads adding at once would lose a count.
std::mutex &tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

// The stored table; empty when absent or when any entry is not an integer.
QVariantMap readTable(const QString &defaultsKey)
{
    const QVariant stored = UserDefaults::shared().value(defaultsKey);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap table = stored.toMap();
    for (const QVariant &value : table) {
        // One entry of another type, such as a string or a double, discards the whole table, and
        // the next write then stores a table with only the new entry.
        if (!isInteger(value))
            return {};
    }
    return table;
}

void addTo(const char *defaultsKey, const QString &entry, qint64 amount)
{
    const QString key = QLatin1String(defaultsKey);
    std::lock_guard lock(tableMutex());
    QVariantMap table = readTable(key);
    // An absent entry reads as 0. The test below subtracts from the maximum because before +
    // amount could itself overflow; that holds only for an amount that is not negative, which both
    // callers check first.
    const qint64 before = table.value(entry).toLongLong();
    // A sum that would pass the largest integer stays there.
    const qint64 after
        = before > std::numeric_limits<qint64>::max() - amount ? std::numeric_limits<qint64>::max() : before + amount;
    table.insert(entry, QVariant::fromValue(after));
    UserDefaults::shared().setValue(key, table);
}

} // namespace

QString NotesTelemetry::counterKey(Event event, const std::optional<QString> &entityType)
{
    const QString text = toRaw(event);
    // For syncPushOk, entity type "note" gives "sync_push_ok.note"; no type or an empty one gives
    // "sync_push_ok".
    return entityType && !entityType->isEmpty() ? text + u'.' + *entityType : text;
}

void NotesTelemetry::record(Event event, qint64 count, const std::optional<QString> &entityType)
{
    if (count <= 0)
        return;
    addTo(kCountersKey, counterKey(event, entityType), count);
}

void NotesTelemetry::recordLatency(Event event, qint64 milliseconds)
{
    if (milliseconds < 0)
        return;
    addTo(kLatencySumsKey, toRaw(event), milliseconds);
}

void NotesTelemetry::reportSyncFailure(
    int statusCode, const QString &baseURL, const std::optional<QString> &accessToken)
{
    const QString status = QString::number(statusCode);
    // The status is part of the error code, so 500 is reported as
    // "macos_notes_sync_fail_http_500", apart from other statuses.
    TelemetryClient::reportError(QStringLiteral("macos_notes_sync_fail_http_") + status,
        QStringLiteral("Notes sync failed HTTP ") + status, QString(), QString(), {}, baseURL, accessToken);
}

} // namespace murmela
