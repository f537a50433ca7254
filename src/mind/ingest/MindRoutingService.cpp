/*
 * Asks the service which notebook a note fits and files it there on request. maybeOffer() first
 * reads the routing mode, and only then posts the note and turns the reply into a suggestion
 * through suggestionFrom(); apply() posts the chosen pair. Both send through post(), which reduces
 * an invalid address or an exception to none. One process-wide cache holds the last mode read, and
 * failed reads fall back on it.
 */
#include "mind/ingest/MindRoutingService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "mind/client/MindHttp.h"

namespace murmela::MindRoutingService {

namespace {

// Both fields are written together after a good read. A failed read leaves them alone, so an
// expired mode is asked for again on the next call.
struct ModeCache
{
    std::optional<QString> mode;
    QDateTime at;
};

// Main thread only, as every caller is.
ModeCache &cache()
{
    static ModeCache value;
    return value;
}

// "off" applies only when no mode was read since the start or the last resetCache().
QString fallbackMode()
{
    return cache().mode.value_or(QString::fromLatin1(kClosedMode));
}

// A reply with any status is passed on, so callers must check it themselves. The parameters are
// values so that they live in the coroutine's frame across the await.
QCoro::Task<std::optional<MindHttp::Reply>> post(QString baseURL, QString path, QString token, QJsonObject body)
{
    MindHttp::Exchange exchange;
    exchange.method = "POST";
    exchange.url = MindHttp::address(MindHttp::joined(baseURL, path));
    exchange.token = token;
    exchange.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (!exchange.url.isValid())
        co_return std::nullopt;
    try {
        QCoro::Task<MindHttp::Reply> sending = MindHttp::exchange(std::move(exchange));
        MindHttp::Reply reply = co_await std::move(sending);
        co_return reply;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

// The cache does not record which address or token the mode was read with, so after a change of
// account the old mode keeps answering until it expires or this is called.
void resetCache()
{
    cache() = {};
}

QCoro::Task<QString> routingMode(QString baseURL, QString token, QDateTime now)
{
    // Stays valid across the await below, since the cache is a function-local static and
    // resetCache() assigns in place.
    ModeCache &cached = cache();
    // A mode read at 12:00:00 serves until 12:04:59 (299 s) and is read again at 12:05:00. The at
    // <= now test matters when the clock was set back: the age would be negative and pass the
    // limit.
    if (cached.mode && cached.at.isValid() && cached.at <= now && cached.at.secsTo(now) < kModeCacheSeconds)
        co_return *cached.mode;
    MindHttp::Exchange exchange;
    exchange.url = MindHttp::address(MindHttp::joined(baseURL, QStringLiteral("/sync/preferences")));
    exchange.token = token;
    // No address, no answer: the stale mode is not trusted here, and offers stay off.
    if (!exchange.url.isValid())
        co_return QString::fromLatin1(kClosedMode);
    MindHttp::Reply reply;
    try {
        auto pendingExchange = MindHttp::exchange(std::move(exchange));
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &) {
        co_return fallbackMode();
    }
    if (reply.status != 200)
        co_return fallbackMode();
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        co_return fallbackMode();
    const QJsonValue value = document.object().value(QStringLiteral("mind_auto_routing"));
    // Text is kept as sent, even a mode this code does not know; maybeOffer() treats anything but
    // "preview" as off.
    const QString mode = value.isString() ? value.toString() : QString::fromLatin1(kPreviewMode);
    cached.mode = mode;
    // The age counts from the time of the call, not from the arrival of the reply.
    cached.at = now;
    co_return mode;
}

std::optional<MindRoutingSuggestion> suggestionFrom(const PreviewResponse &response, const QString &noteID)
{
    // The field is optional, so this rejects a missing flag as well as false.
    if (response.ingestPreview != true)
        return std::nullopt;
    const QString notebookID = response.notebookID.value_or(QString());
    if (notebookID.isEmpty())
        return std::nullopt;
    MindRoutingSuggestion suggestion;
    suggestion.notebookID = notebookID;
    // A notebook without a title is shown by its id.
    suggestion.notebookTitle = response.notebookTitle.value_or(notebookID);
    suggestion.noteID = noteID;
    suggestion.confidence = response.confidence.value_or(0);
    suggestion.matchedBy = response.matchedBy.value_or(QString());
    suggestion.alreadyIngested = response.alreadyIngested.value_or(false);
    suggestion.isSelfLifeNotebook = response.isSelfLifeNotebook.value_or(false);
    return suggestion;
}

QCoro::Task<std::optional<MindRoutingSuggestion>> maybeOffer(
    NoteItem note, QList<NoteTag> tags, QString baseURL, QString token)
{
    // Tasks held in locals: g++ 12 destroys temporaries inside co_await twice.
    QCoro::Task<QString> reading = routingMode(baseURL, token);
    const QString mode = co_await std::move(reading);
    // Comes before anything is built from the note, so in any other mode its text does not leave
    // the machine.
    if (mode != QLatin1String(kPreviewMode))
        co_return std::nullopt;
    if (note.body.trimmed().isEmpty())
        co_return std::nullopt;
    // Tags missing from the list are skipped here but still sent in tag_ids. A note with two tags,
    // one of them unknown, sends two ids and one slug, so the arrays do not pair up by index.
    QJsonArray slugs;
    for (const QString &id : note.tagIDs) {
        const auto tag = std::find_if(tags.cbegin(), tags.cend(), [&](const NoteTag &t) { return t.id == id; });
        if (tag != tags.cend())
            slugs.append(tag->slug);
    }
    const QJsonObject body {{QStringLiteral("text"), note.body}, {QStringLiteral("note_id"), note.id},
        {QStringLiteral("folder_id"), note.folderID},
        {QStringLiteral("tag_ids"), QJsonArray::fromStringList(note.tagIDs)}, {QStringLiteral("tag_slug"), slugs}};
    QCoro::Task<std::optional<MindHttp::Reply>> offering
        = post(baseURL, QStringLiteral("/mind/route/preview"), token, body);
    const std::optional<MindHttp::Reply> reply = co_await std::move(offering);
    if (!reply || reply->status != 200)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(reply->body);
    if (!document.isObject())
        co_return std::nullopt;
    const std::optional<PreviewResponse> response = json::decode<PreviewResponse>(document.object());
    if (!response)
        co_return std::nullopt;
    co_return suggestionFrom(*response, note.id);
}

QCoro::Task<bool> apply(QString noteID, QString notebookID, QString baseURL, QString token)
{
    const QJsonObject body {{QStringLiteral("note_id"), noteID}, {QStringLiteral("notebook_id"), notebookID}};
    QCoro::Task<std::optional<MindHttp::Reply>> applying
        = post(baseURL, QStringLiteral("/mind/route/apply"), token, body);
    const std::optional<MindHttp::Reply> reply = co_await std::move(applying);
    // False does not prove that nothing was filed: the reply may have been lost after the service
    // acted.
    co_return reply && reply->status == 201;
}

} // namespace murmela::MindRoutingService
