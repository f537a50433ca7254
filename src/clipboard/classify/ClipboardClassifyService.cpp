/*
 * Asks the account's server to classify a text and turns its JSON answer into a Result. classify()
 * posts the text and locale with the bearer token, then passes a successful reply's body to
 * decode(). Decoding is all or nothing: one missing or mistyped field throws, so a caller never
 * gets a half-filled Result. A refused request and a malformed answer throw Errors of different
 * domains.
 */
#include "clipboard/classify/ClipboardClassifyService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/Error.h"

namespace murmela::ClipboardClassifyService {

namespace {

[[noreturn]] void malformed(const QString &why)
{
    throw Error(QStringLiteral("json"), 0, why);
}

// Null, a number or an absent key all throw; an empty string is accepted as text.
QString requiredText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        malformed(QStringLiteral("\"%1\" is missing or not text").arg(QLatin1String(key)));
    return value.toString();
}

QString bodyText(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    // Asked only after the decoded text was stored in a QString, since that conversion does the
    // decoding and sets the error state.
    return decoder.hasError() ? QStringLiteral("Classify failed") : text;
}

} // namespace

Result decode(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Covers unparsable input too: fromJson() then returns a null document, which is no object.
    if (!document.isObject())
        malformed(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    Result result;
    result.kind = requiredText(object, "kind");
    result.language = requiredText(object, "language");
    result.summary = requiredText(object, "summary");
    result.suggestedCollection = requiredText(object, "suggested_collection");
    const QJsonValue tags = object.value(QLatin1String("tags"));
    if (!tags.isArray())
        malformed(QStringLiteral("\"tags\" is missing or not a list"));
    for (const QJsonValue &tag : tags.toArray()) {
        if (!tag.isString())
            malformed(QStringLiteral("a tag is not text"));
        result.tags.append(tag.toString());
    }
    return result;
}

// The parameters are taken by value so that they outlive the caller's arguments while the
// coroutine is suspended.
QCoro::Task<Result> classify(QString text, QString locale, QString baseURL, QString token)
{
    AccountHttp::Request request;
    request.method = "POST";
    request.url = AccountHttp::joined(baseURL, QStringLiteral("/clipboard/classify"));
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("bad URL"));
    request.bearerToken = token;
    const QJsonObject body {{QStringLiteral("text"), text}, {QStringLiteral("locale"), locale}};
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    auto exchange = AccountHttp::exchange(std::move(request));
    const AccountHttp::Reply reply = co_await std::move(exchange);
    if (!reply.isSuccess())
        throw Error(QString::fromLatin1(kErrorDomain), 1, bodyText(reply.body));
    co_return decode(reply.body);
}

} // namespace murmela::ClipboardClassifyService
