#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

// The requests of the context sources to services outside the account (Slack, GitHub).
namespace murmela::SelfContextHttp {

inline constexpr int kTimeoutMs = 60000;
// Far above any page of search results.
inline constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;

struct Answer
{
    int status = 0;
    QByteArray body;

    bool isSuccess() const { return status >= 200 && status <= 299; }
};

// A GET of `url` with "Authorization: Bearer <token>" and `headers`. A redirect is followed only
// to the same scheme, host and port, so the token never reaches another host. None when no HTTP
// answer came (transport failure, time limit, a body over kMaxBodyBytes, an address that is not
// http or https).
QCoro::Task<std::optional<Answer>> get(
    QUrl url, QString token, QList<QPair<QByteArray, QByteArray>> headers = {}, int timeoutMs = kTimeoutMs);

// The address of a host setting ("https://slack.com") with `path` after it; invalid when the
// setting is not an absolute http or https address.
QUrl joined(const QString &host, const QString &path);

} // namespace murmela::SelfContextHttp
