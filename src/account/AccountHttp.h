#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QIODevice;
class QObject;

#include "base/Error.h"
#include "base/JsonCodec.h"

class QNetworkAccessManager;

// One request to the account service, as the session, the health probe and the retry policy's
// callers send it; the per-thread network manager is shared with the other service clients.
namespace murmela::AccountHttp {

inline constexpr int kDefaultTimeoutMs = 60000;
// The largest answer read whole: far above any record of the service, an image attachment or a
// page of notes, and far below what would exhaust memory.
inline constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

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

// What else a request may carry, beside the fields every caller sets.
struct Extras
{
    // A stop request aborts the exchange, which then throws UrlError::cancelled.
    std::stop_token stop;
    // Further request headers.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Streamed as the body with the request's `contentType` in place of `jsonBody` (open, not
    // owned, alive until the exchange ends), so a large file is never held in memory.
    QIODevice *bodyDevice = nullptr;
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

// One network manager per thread, made on first use; `setup` configures each new one.
// The main thread's manager is deleted in the application's post routines, while the application
// still stands: left to the thread's storage it would go after the application, and its HTTP
// thread could deliver an event into a half-destroyed application (a crash at exit).
class ThreadNetworks
{
public:
    explicit ThreadNetworks(std::function<void(QNetworkAccessManager &)> setup = {});
    ~ThreadNetworks();
    ThreadNetworks(const ThreadNetworks &) = delete;
    ThreadNetworks &operator=(const ThreadNetworks &) = delete;

    QNetworkAccessManager &local();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A reply is deleted only once control is back in the event loop: the coroutine that owns it may
// end inside one of the reply's own signals (an abort finishes it at once).
struct DeleteLater
{
    void operator()(QObject *object) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// For a reply dropped as too large: once the event loop has deleted it, the memory its pieces
// took goes back to the system. The allocator would keep it for the process otherwise (a 200 MB
// answer cut at the cap left the process about 100 MB larger).
void releaseMemoryWhenGone(QNetworkReply *reply);

// `text` as an address; invalid when it is not an absolute http(s) address with a host, or when
// it carries a user name or password (never sent, nor kept).
QUrl address(const QString &text);

// Whether `base` can stand before a path: an address with no user info, query or fragment (a
// path joined after "?" or "#" is no path: the request would go to the base's own address).
bool isPlainBase(const QString &base);

// `base` with every "/" trimmed from both ends followed by `path`, as an address; invalid when
// the text is not an absolute http(s) address with a host, or `base` is not plain.
QUrl joined(const QString &base, const QString &path);

// `base` followed by `path` as typed (no "/" added or removed), as an address; invalid as
// joined() is.
QUrl appended(const QString &base, const QString &path);

// `url` with its query replaced by the one item name=value, the value percent-encoded whole
// (so "&", "+" and spaces arrive as typed).
QUrl withQueryItem(QUrl url, const QString &name, const QString &value);

// One identifier as a single path segment: every byte outside the unreserved set is escaped, so
// "/", "?" and "#" stay inside it. A segment of dots alone cannot be sent as one: QUrl reads "%2E"
// as "." and resolves "." and ".." away, so callers refuse such identifiers (isDotSegment).
QString pathSegment(const QString &identifier);
// True for "." and "..", which an address resolves instead of sending.
bool isDotSegment(const QString &identifier);

// Sends `request` once, as a transfer of the same limits (whatever its method). A reply with an HTTP status is
// returned whatever the status; no HTTP answer throws UrlError (timedOut when the time limit fired), and so does an
// answer of more than kMaxBodyBytes (dataLengthExceedsMaximum), which is dropped as soon as it is known to be one.
// A redirect is followed to the same or a safer scheme.
QCoro::Task<Reply> exchange(Request request, Extras extras = {});

// Which redirects a transfer follows; a redirect not followed is returned as its status.
enum class Redirects { None, SameOrigin, NoLessSafe };

// One request written at most once, on a connection of its own: Qt writes a request again by itself
// when its connection closes before an answer (a kept-alive one the service let go, or one the
// service dropped after reading the request), and a PUT, DELETE or POST the service took would be
// taken twice. A drop before the answer then throws UrlError networkConnectionLost; a `bodyDevice`
// is read once and never rewound. Its time limit counts silence, for answers read as they arrive
// (event streams) and bodies sent from a device (uploads).
struct Transfer
{
    QByteArray method = "GET";
    QUrl url;
    // Sent as "Authorization: Bearer <token>" when present.
    std::optional<QString> bearerToken;
    // Sent with `contentType`: from memory, or streamed from `bodyDevice` (open, not owned).
    std::optional<QByteArray> body;
    QIODevice *bodyDevice = nullptr;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // Silence allowed between sent or received bytes, and the whole exchange when set.
    int idleMs = kDefaultTimeoutMs;
    std::optional<int> totalMs;
    std::stop_token stop;
    // The largest body read whole (a streamed body is the reader's); a larger one is refused
    // before it is read.
    qint64 maxReplyBytes = kMaxBodyBytes;
    Redirects redirects = Redirects::None;
};

// Takes the body of a reply as it arrives instead of buffering it. `accepts` is asked once the
// headers are in (status, content type); when it says no, the body is buffered as usual. `onBytes`
// gets each arriving piece and answers true when it needs no more (the exchange then ends).
struct BodyReader
{
    std::function<bool(int status, const QByteArray &contentType)> accepts;
    std::function<bool(const QByteArray &bytes)> onBytes;
};

// Sends one transfer and returns its reply, whatever the status; the body is empty when a
// BodyReader took it. No HTTP answer throws UrlError: timedOut when one of the transfer's own
// limits fired (Qt ends its transfer time-out like an abort, so these are timers of our own),
// cancelled on a stop request, badURL for an invalid address (nothing sent),
// dataLengthExceedsMaximum for a body over `maxReplyBytes`. An exception of the reader is rethrown
// once the exchange has ended.
QCoro::Task<Reply> transfer(Transfer transfer, BodyReader reader = {});

// Called with each line of a streamed body (without its line end); true stops the reading.
using LineHandler = std::function<bool(const QByteArray &line)>;

// Splits a byte stream into lines as its pieces arrive, for event streams: a line ends at LF, CR
// or CRLF, also when the CR ends one piece and the LF opens the next. Each line goes to `onLine`
// (without its end) until it answers true: the stream then needs no more. A line longer than
// `maxLineBytes` throws UrlError dataLengthExceedsMaximum, so a peer cannot grow the buffer without
// end; once `stop` is requested (by a handler too) the next line throws UrlError cancelled.
class StreamLines final
{
public:
    StreamLines(qsizetype maxLineBytes, LineHandler onLine, std::stop_token stop = {})
        : m_maxLineBytes(maxLineBytes)
        , m_onLine(std::move(onLine))
        , m_stop(std::move(stop))
    {
    }

    // Takes the next bytes; true once a handler has said it needs no more.
    bool feed(QByteArrayView bytes);
    // The stream has ended: a last line left without a line end goes to the handler.
    void finish();

private:
    void append(QByteArrayView bytes);
    bool take();

    qsizetype m_maxLineBytes;
    LineHandler m_onLine;
    std::stop_token m_stop;
    QByteArray m_line;
    bool m_skipLF = false;
    bool m_done = false;
};

// The JSON object an event line carries after `prefix` ("data: "), trimmed; none for a line
// without the prefix, an empty payload or one that is no JSON object. A text "error" member throws
// Error (`errorDomain`, -1, the text): the service ended the answer with it.
std::optional<QJsonObject> eventObject(const QByteArray &line, QByteArrayView prefix, const QString &errorDomain);

// Sends the GET `request` and hands the body of an HTTP 200 answer to `onLine` line by line as it arrives.
// `request.timeoutMs` bounds the silence between received bytes, not the whole exchange. True
// when `onLine` stopped the reading; false for another status, a transport failure, the end of
// the stream or a stop request. Never throws.
QCoro::Task<bool> streamLines(Request request, LineHandler onLine, std::stop_token stop = {});

// The JSON object `body` decoded as `T`; throws Error (domain "json") when it is not one.
template <typename T> T decodeBody(const QByteArray &body)
{
    QString error;
    const auto object = json::parseObject(body, &error);
    if (!object)
        throw Error(QStringLiteral("json"), 0, error.isEmpty() ? QStringLiteral("not a JSON object") : error);
    return json::decodeOrThrow<T>(*object);
}

using murmela::describe;

} // namespace murmela::AccountHttp
