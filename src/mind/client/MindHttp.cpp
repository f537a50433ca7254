/*
 * Builds the addresses of Mind requests, runs them through AccountHttp and reads the message out
 * of failure bodies. Identifiers have to pass through segment() before they become part of the
 * path given to joined(), because address() escapes only the query items and takes the rest as
 * finished text. The exchange does not judge the status; that is left to the caller.
 */
#include "mind/client/MindHttp.h"

#include <QJsonObject>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/JsonCodec.h"
#include "base/Urls.h"

namespace murmela::MindHttp {

QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        // The first match wins when a header is repeated. A header sent with an empty value looks
        // the same to the caller as an absent one.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString joined(const QString &base, const QString &path)
{
    // The path is appended unchanged, so it must bring its own leading slash.
    return Urls::trimmedSlashes(base) + path;
}

QString segment(const QString &identifier)
{
    // An empty segment would call the collection above the item, and a dot segment would climb
    // out of the path (the URL layer decodes "%2E" and resolves it).
    if (identifier.isEmpty())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The request names no item (empty identifier)."));
    if (AccountHttp::isDotSegment(identifier))
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The request names no item (\"%1\").").arg(identifier));
    return AccountHttp::pathSegment(identifier);
}

bool isUsableSegment(const QString &identifier)
{
    // Has to mirror the two checks in segment(): a rule added to one alone would make this answer
    // wrong.
    return !identifier.isEmpty() && !AccountHttp::isDotSegment(identifier);
}

QUrl address(const QString &text, const QueryItems &items)
{
    QUrl url = AccountHttp::address(text);
    if (!url.isValid() || items.isEmpty())
        return url;
    QByteArray query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // Escaping each part before joining keeps separators inside a value from splitting it:
        // "a&b=c" becomes "a%26b%3Dc".
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<Reply> exchange(Exchange x, BodyReader reader)
{
    const QString token = x.token;
    // Only the Transfer part of x is taken over; the separate token field is not in it and is set
    // as bearerToken on the next line.
    AccountHttp::Transfer transfer = std::move(x);
    transfer.bearerToken = token;
    auto sending = AccountHttp::transfer(std::move(transfer), std::move(reader));
    AccountHttp::Reply reply = co_await sending;
    co_return Reply {reply.status, std::move(reply.body), std::move(reply.headers)};
}

std::optional<QString> errorText(const QByteArray &body)
{
    const auto object = json::parseObject(body);
    if (!object)
        return std::nullopt;
    for (auto it = object->begin(); it != object->end(); ++it) {
        // One value of another type rejects the whole object, even when "error" itself is a text.
        if (!it.value().isString())
            return std::nullopt;
    }
    // Without this check a missing key would read as an empty text, and the caller's fallback to
    // "HTTP <status>" would not apply.
    if (!object->contains(QLatin1String("error")))
        return std::nullopt;
    return object->value(QLatin1String("error")).toString();
}

} // namespace murmela::MindHttp
