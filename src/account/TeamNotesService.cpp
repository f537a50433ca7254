#include "account/TeamNotesService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/AccountHttp.h"
#include "account/UrlError.h"

namespace murmela {

namespace {

const QString kNotesPath = QStringLiteral("/team/notes");

// The id is one path segment: encoded, so that an id holding "/", "?" or ".." cannot reach
// another address of the service.
QString notePath(const QString &noteID)
{
    return kNotesPath + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(noteID));
}

QCoro::Task<QByteArray> call(
    QByteArray method, QString baseURL, QString path, QString token, std::optional<QJsonObject> body, int successStatus)
{
    AccountHttp::Request request;
    request.method = method;
    request.url = AccountHttp::joined(baseURL, path);
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    request.bearerToken = token;
    if (body)
        request.jsonBody = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    const AccountHttp::Reply reply = co_await AccountHttp::exchange(request);
    if (reply.status != successStatus)
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("The server response was bad."));
    co_return reply.body;
}

} // namespace

QCoro::Task<TeamNotesService::Snapshot> TeamNotesService::fetch(QString baseURL, QString token)
{
    const QByteArray body = co_await call("GET", baseURL, kNotesPath, token, std::nullopt, 200);
    co_return AccountHttp::decodeBody<Snapshot>(body);
}

QCoro::Task<TeamNoteFolderItem> TeamNotesService::createFolder(
    QString name, std::optional<QString> parentID, QString baseURL, QString token)
{
    QJsonObject payload {{QStringLiteral("name"), name}};
    if (parentID)
        payload.insert(QStringLiteral("parent_id"), *parentID);
    const QByteArray body
        = co_await call("POST", baseURL, kNotesPath + QStringLiteral("/folders"), token, payload, 201);
    co_return AccountHttp::decodeBody<TeamNoteFolderItem>(body);
}

QCoro::Task<TeamNoteItem> TeamNotesService::publish(
    QString title, QString body, QString folderID, QString baseURL, QString token)
{
    const QJsonObject payload {
        {QStringLiteral("title"), title}, {QStringLiteral("body"), body}, {QStringLiteral("folder_id"), folderID}};
    const QByteArray reply = co_await call("POST", baseURL, kNotesPath, token, payload, 201);
    co_return AccountHttp::decodeBody<TeamNoteItem>(reply);
}

QCoro::Task<TeamNoteItem> TeamNotesService::update(
    QString noteID, QString title, QString body, std::optional<QString> folderID, QString baseURL, QString token)
{
    QJsonObject payload {{QStringLiteral("title"), title}, {QStringLiteral("body"), body}};
    if (folderID)
        payload.insert(QStringLiteral("folder_id"), *folderID);
    const QByteArray reply = co_await call("PUT", baseURL, notePath(noteID), token, payload, 200);
    co_return AccountHttp::decodeBody<TeamNoteItem>(reply);
}

QCoro::Task<void> TeamNotesService::remove(QString noteID, QString baseURL, QString token)
{
    co_await call("DELETE", baseURL, notePath(noteID), token, std::nullopt, 200);
}

} // namespace murmela
