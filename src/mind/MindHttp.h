#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

// The request shape that every Mind call shares: an address under the API base, a 60-second
// timeout, the bearer token and, with a body, a JSON content type. Internal to the Mind module.
namespace murmela::MindHttp {

inline constexpr int kTimeoutMs = 60000;

// A reply as it came back: the HTTP status when it was an HTTP reply, and the whole body.
struct Reply
{
    std::optional<int> status;
    QByteArray body;

    bool isSuccess() const { return !status || (*status >= 200 && *status <= 299); }
};

// `base` with every "/" trimmed from both ends, then `path` ("/mind/notebooks"). Path segments
// taken from outside input go through segment().
QString joined(const QString &base, const QString &path);

// One identifier as a single path segment: every byte outside the unreserved set is escaped.
QString segment(const QString &identifier);

// The address `text` with `query` set; empty (invalid) when it does not form a valid address.
QUrl address(const QString &text, const QUrlQuery &query = {});

// Sends one request on this thread's network manager and buffers the reply. A transport failure
// throws murmela::Error with domain "network"; an HTTP reply of any status is returned.
QCoro::Task<Reply> exchange(QByteArray method, QUrl url, QString token, std::optional<QByteArray> jsonBody = {});

// The "error" text of a failure body when the body is a JSON object of text values only.
std::optional<QString> errorText(const QByteArray &body);

} // namespace murmela::MindHttp
