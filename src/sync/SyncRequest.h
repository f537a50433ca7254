#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

// The request frame every sync domain shares: the base address with the path appended as text,
// 60 seconds, the bearer token, JSON bodies, and only status 200 counting as an answer.
namespace murmela::SyncService::Request {

// `baseURL` followed by `path`, parsed strictly; invalid when that is not an http(s) address.
QUrl address(const QString &baseURL, const QString &path);

// The body of a 200 answer to a GET; none for any other status. Throws UrlError when no HTTP
// answer came (transport failure, time-out).
QCoro::Task<std::optional<QByteArray>> get(QUrl url, QString token);

// The same for a PUT of `body`.
QCoro::Task<std::optional<QByteArray>> put(QUrl url, QString token, QJsonObject body);

// A date as the sync sends it: UTC, whole seconds, "Z".
QString wireDate(const QDateTime &date);

} // namespace murmela::SyncService::Request
