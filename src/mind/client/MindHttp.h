#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "account/AccountHttp.h"
#include "mind/records/MindCoding.h"

class QIODevice;

// The request shape that every Mind call shares: an address under the API base, the bearer token
// and, with a body, a JSON content type; the exchange with the client's own time limits, so that
// a limit that fired reads as a time-out and a stop request as a cancel. Internal to the Mind module.
namespace murmela::MindHttp {

inline constexpr int kTimeoutMs = 60000;
// The most of a reply held in memory: a longer one ends the exchange with UrlError
// dataLengthExceedsMaximum. Bodies a BodyReader takes are its own to limit.
inline constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;
// Artifacts carry their audio (a notebook's list of five overviews is over 120 MB): their replies
// may be this long.
inline constexpr qint64 kMaxArtifactReplyBytes = 512 * 1024 * 1024;

// Query items in the order they are sent.
using QueryItems = QList<QPair<QString, QString>>;

// A reply as it came back: the HTTP status when it was an HTTP reply, its headers and its body.
struct Reply
{
    std::optional<int> status;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool isSuccess() const { return !status || (*status >= 200 && *status <= 299); }
    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// `base` with every "/" trimmed from both ends, then `path` ("/mind/notebooks"). Path segments
// taken from outside input go through segment().
QString joined(const QString &base, const QString &path);

// One identifier as a single path segment (AccountHttp::pathSegment). Throws UrlError (badURL)
// for an empty identifier, "." and "..", which would leave the path.
QString segment(const QString &identifier);
// Whether segment() takes `identifier`.
bool isUsableSegment(const QString &identifier);

// The address `text` with the query `items`, each name and value escaped outside the unreserved
// set; no "?" without items. Invalid when the text is not an absolute http(s) address with a host.
QUrl address(const QString &text, const QueryItems &items = {});

// A transfer (AccountHttp::Transfer) with the bearer token always sent; like every transfer it
// goes on a connection of its own and keeps no cookies.
struct Exchange : AccountHttp::Transfer
{
    QString token;
};

// Takes the body of a reply as it arrives instead of buffering it (see AccountHttp::BodyReader).
using BodyReader = AccountHttp::BodyReader;

// Sends one request and returns its reply, whatever the status; the Reply's body is empty when a
// BodyReader took it. No HTTP answer throws UrlError: timedOut when a limit fired, cancelled on a
// stop request, badURL for an invalid address (nothing sent). An exception of the reader is
// rethrown once the exchange has ended. Redirects are not followed.
QCoro::Task<Reply> exchange(Exchange exchange, BodyReader reader = {});

// The "error" text of a failure body when the body is a JSON object of text values only.
std::optional<QString> errorText(const QByteArray &body);

} // namespace murmela::MindHttp
