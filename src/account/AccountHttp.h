#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

// One request to the account service, as the session, the health probe and the retry policy's
// callers send it; the per-thread network manager is shared with the other service clients.
namespace murmela::AccountHttp {

inline constexpr int kDefaultTimeoutMs = 60000;

struct Request
{
    QByteArray method = "GET";
    QUrl url;
    // Sent with `contentType` when present.
    std::optional<QByteArray> jsonBody;
    // Sent as "Authorization: Bearer <token>" when present.
    std::optional<QString> bearerToken;
    int timeoutMs = kDefaultTimeoutMs;
    QByteArray contentType = "application/json";
};

// An HTTP answer of any status, with its whole body.
struct Reply
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    // The first header of that name (case-insensitive); empty when absent.
    std::optional<QByteArray> header(const QByteArray &name) const;
};

// This thread's network manager (a manager may only be used on the thread that made it).
QNetworkAccessManager &network();

// `base` with every "/" trimmed from both ends followed by `path`, as an address; invalid when
// the text is not an absolute http(s) address with a host.
QUrl joined(const QString &base, const QString &path);

// Sends `request` on this thread's network manager. A reply with an HTTP status is returned
// whatever the status; no HTTP answer throws UrlError (timedOut when the time limit fired).
QCoro::Task<Reply> exchange(Request request);

} // namespace murmela::AccountHttp
