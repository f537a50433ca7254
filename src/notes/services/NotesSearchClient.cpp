/*
 * Asks the account service which synced notes match a query and reduces its JSON answer to a set
 * of note ids. searchIDs() checks the query and the address before anything is sent, awaits one
 * HTTP exchange, then hands the body to hitIDs(). Failures along the way become a SearchError in
 * the result, which localizedDescription() turns into UI text. Nothing is kept between calls.
 */
#include "notes/services/NotesSearchClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "account/AccountHttp.h"
#include "base/Error.h"
#include "base/Graphemes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

namespace {

const QString kSearchPath = QStringLiteral("/sync/notes/search");

// The ids of the hits: each hit's nested note id, else its own id. None with the reason when the
// body is not the search answer.
std::optional<QSet<QString>> hitIDs(const QByteArray &body, QString &reason)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A parse failure is reported apart from a wrong shape, so that the reason can name the
    // parser's own error.
    if (parseError.error != QJsonParseError::NoError) {
        reason = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        reason = QStringLiteral("the answer is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // "total" may be missing or null; it is not used.
    const QJsonValue total = object.value(u"total");
    if (!object.value(u"items").isArray() || !(total.isUndefined() || total.isNull() || total.isDouble())) {
        reason = QStringLiteral("the answer lacks \"items\" or has a \"total\" that is no number");
        return std::nullopt;
    }
    // A set, so two hits that lead to the same note count once.
    QSet<QString> ids;
    for (const QJsonValue &value : object.value(u"items").toArray()) {
        const QJsonObject hit = value.toObject();
        // One malformed hit fails the whole answer; no partial set is returned.
        if (!value.isObject() || !hit.value(u"id").isString()) {
            reason = QStringLiteral("a hit lacks its \"id\"");
            return std::nullopt;
        }
        const QJsonValue note = hit.value(u"note");
        if (!note.isNull() && !note.isUndefined() && !note.isObject()) {
            reason = QStringLiteral("a hit's \"note\" is not an object");
            return std::nullopt;
        }
        const QJsonValue noteID = note.toObject().value(u"id");
        // A hit {"id": "a", "note": {"id": "b"}} gives "b"; with "note" missing, null or without a
        // text id it gives "a".
        ids.insert(noteID.isString() ? noteID.toString() : hit.value(u"id").toString());
    }
    return ids;
}

} // namespace

QString NotesSearchClient::SearchError::localizedDescription() const
{
    switch (kind) {
    case Kind::server:
        return AppLanguageStore::fillPlaceholders(
            AppLanguageStore::shared().t(u"notes.searchServerError"), {QString::number(status)});
    case Kind::transport:
        return message;
    // Leaves the switch for the general text below; a transport error has returned its own message
    // by then.
    case Kind::invalidURL:
        break;
    }
    return AppLanguageStore::shared().t(u"notes.searchError");
}

// The parameters are taken by value because the coroutine may outlive the caller's strings while
// it is suspended.
QCoro::Task<NotesSearchClient::Result> NotesSearchClient::searchIDs(
    QString query, QString baseURL, QString token, int limit)
{
    const QString trimmed = NotesEmptyGuard::trimmed(query);
    // Counts graphemes rather than UTF-16 units, so a single emoji made of several units is still
    // one character and sends nothing.
    if (graphemeCount(trimmed) < 2)
        co_return Result::success({});
    QUrl url = AccountHttp::joined(baseURL, kSearchPath);
    if (!url.isValid())
        co_return Result::failure({SearchError::Kind::invalidURL, 0, {}});
    // Everything outside the unreserved set is escaped, "+" too: servers that read form encoding
    // take a bare "+" for a space.
    url.setQuery(QString::fromLatin1("q=" + QUrl::toPercentEncoding(trimmed) + "&limit=" + QByteArray::number(limit)),
        QUrl::StrictMode);

    AccountHttp::Request request;
    request.url = url;
    request.bearerToken = token;
    request.timeoutMs = kTimeoutMs;
    AccountHttp::Reply reply;
    try {
        auto pendingExchange = AccountHttp::exchange(std::move(request));
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &error) {
        co_return Result::failure({SearchError::Kind::transport, 0, describe(error)});
    }
    // No HTTP status means that no server answer arrived, so this is a transport error; its
    // message is the general UI text, as there is no exception to describe.
    if (reply.status <= 0)
        co_return Result::failure(
            {SearchError::Kind::transport, 0, AppLanguageStore::shared().t(u"notes.searchError")});
    // Only 200 carries an answer to read; another 2xx such as 204 is reported as a server error
    // too.
    if (reply.status != 200)
        co_return Result::failure({SearchError::Kind::server, reply.status, {}});
    QString reason;
    std::optional<QSet<QString>> ids = hitIDs(reply.body, reason);
    // The reason from hitIDs() travels as a transport message and is therefore what
    // localizedDescription() returns.
    if (!ids)
        co_return Result::failure({SearchError::Kind::transport, 0, reason});
    co_return Result::success(std::move(*ids));
}

} // namespace murmela
