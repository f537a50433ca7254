/*
 * Runs a small HTTP/1.1 server on the loopback address for tests. Bytes are buffered for each
 * connection until a whole request is there; it is then recorded, announced, matched to a route
 * and answered at once, after a delay, or when the test releases it. WebSocket upgrades leave this
 * path before their bytes are read and go to the fake socket registered for their path. While
 * stopped, the service keeps its port bound without listening, so that a later start can take the
 * same port again.
 */
#include "support/FakeService.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/FakeDictationSocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace murmela::test {

namespace {

// Gives a code that is not listed the phrase "Status", so the status line still has all its parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Decodes a chunked body; false while it is incomplete.
bool decodeChunked(const QByteArray &data, QByteArray &body, qsizetype &consumed)
{
    qsizetype pos = 0;
    // Decoding starts again from the first chunk on every try, so anything left by an earlier try
    // must go.
    body.clear();
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        // Sizes are hexadecimal, and what follows a ';' is a chunk extension, which is dropped.
        const qsizetype size = data.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return false;
        pos = lineEnd + 2;
        if (size == 0) {
            const qsizetype end = data.indexOf("\r\n", pos);
            if (end < 0)
                return false;
            // Counts the framing too, so the caller can find the next request.
            // "4\r\nWiki\r\n0\r\n\r\n" gives the body "Wiki" and consumes 14 bytes.
            consumed = end + 2;
            return true;
        }
        // The chunk's data must be followed by its own line end, hence the 2.
        if (data.size() < pos + size + 2)
            return false;
        body.append(data.mid(pos, size));
        pos += size + 2;
    }
}

// The request line and headers of one request.
std::optional<RecordedRequest> parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;
    RecordedRequest request;
    request.method = requestLine.at(0).toUpper();
    // The target stays as it was sent, while path and query are taken from it apart, so routes
    // match without the query.
    request.target = requestLine.at(1);
    const QUrl target(QString::fromUtf8(requestLine.at(1)));
    request.path = target.path();
    request.query = QUrlQuery(target.query());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return request;
}

// A TCP socket bound to 127.0.0.1:`port` (a free one when 0), or -1 with `error` set.
// SO_REUSEPORT lets the service's sockets, and the TIME_WAIT its closed connections leave, share
// the port with the socket that keeps it while stopped; that one has no SO_REUSEADDR, so that no
// other program's socket can bind the port while it is kept (and a free-port bind never picks it).
int boundSocket(quint16 port, bool reuseAddress, QString &error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const int on = 1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if ((reuseAddress && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

FakeResponse FakeResponse::json(int status, const QJsonValue &body)
{
    FakeResponse response;
    response.status = status;
    if (body.isObject())
        response.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        response.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else if (!body.isUndefined())
        response.body = QJsonDocument(QJsonArray {body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return response;
}

FakeResponse FakeResponse::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    return response;
}

// With no lines, send() treats this as an ordinary response with an empty body.
FakeResponse FakeResponse::events(const QList<QByteArray> &lines, int intervalMs)
{
    FakeResponse response;
    response.contentType = "text/event-stream";
    response.eventLines = lines;
    response.eventIntervalMs = intervalMs;
    return response;
}

FakeResponse FakeResponse::hungUp()
{
    FakeResponse response;
    response.hangUp = true;
    return response;
}

QJsonObject RecordedRequest::jsonBody() const
{
    // A body that is not a JSON object, or does not parse, gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

FakeService::FakeService(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeService::onNewConnection);
}

FakeService::~FakeService()
{
    // Sockets close as the server goes; their handlers must not run into a half-destroyed object.
    m_server.close();
    // The server is the parent of the sockets it accepts, so its children are the connections
    // still here. Those given to a WebSocket were unparented in handOverUpgrade().
    const auto sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
    if (m_hold >= 0)
        ::close(m_hold);
}

bool FakeService::start(quint16 port)
{
    // A service that already listens keeps its port, whatever port is asked for.
    if (m_server.isListening())
        return true;
    // Bound before the kept port is let go, so that no other program can take it in between.
    const int listener = boundSocket(port, true, m_error);
    if (listener < 0)
        return false;
    if (::listen(listener, SOMAXCONN) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(listener);
        return false;
    }
    // On success the server owns the descriptor; until then each failure has to close it here.
    if (!m_server.setSocketDescriptor(listener)) {
        m_error = m_server.errorString();
        ::close(listener);
        return false;
    }
    // Let go only once the new listener works, so a failed start leaves the port kept.
    if (m_hold >= 0)
        ::close(std::exchange(m_hold, -1));
    // Read back from the server because a start with port 0 lets the system choose.
    m_port = m_server.serverPort();
    m_error.clear();
    return true;
}

void FakeService::stop()
{
    // A second stop must not get further: it would overwrite m_hold and lose the open descriptor.
    if (!m_server.isListening())
        return;
    // A service that is down drops its connections. Reset, they leave no TIME_WAIT on the port.
    const auto sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        if (const qintptr fd = socket->socketDescriptor(); fd >= 0) {
            // Linger on with a time of 0 makes the close send a reset.
            const linger reset {1, 0};
            ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        socket->abort();
    }
    // Kept before the server lets it go: a connect to the port is refused as by a service that is
    // down, and no other program's service can listen on it meanwhile.
    QString error;
    m_hold = boundSocket(m_port, false, error);
    if (m_hold < 0)
        qWarning("FakeService: port %u cannot be kept while stopped: %s", unsigned(m_port), qPrintable(error));
    m_server.close();
}

QUrl FakeService::baseUrl(const QString &prefix) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(prefix));
}

void FakeService::addRoute(const QByteArray &method, const QString &path, const FakeResponse &response)
{
    if (Route *route = findRoute(method, path); route && route->path == path) {
        route->responses.append(response);
        return;
    }
    m_routes.append(Route {method.toUpper(), path, {response}, {}});
}

void FakeService::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    // The route keeps its queued responses, but serve() asks the handler first.
    if (Route *route = findRoute(method, path); route && route->path == path) {
        route->handler = std::move(handler);
        return;
    }
    m_routes.append(Route {method.toUpper(), path, {}, std::move(handler)});
}

QList<RecordedRequest> FakeService::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> result;
    for (const RecordedRequest &request : m_requests)
        if (request.method == method.toUpper() && matches(path, request.path))
            result.append(request);
    return result;
}

bool FakeService::matches(const QString &pattern, const QString &path)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(pattern.chopped(1));
    return pattern == path;
}

// The pointer leads into m_routes and is good only until a route is added.
FakeService::Route *FakeService::findRoute(const QByteArray &method, const QString &path)
{
    // Exact paths win over prefixes.
    Route *prefixMatch = nullptr;
    for (Route &route : m_routes) {
        if (route.method != method.toUpper())
            continue;
        if (route.path == path)
            return &route;
        // Among prefixes the first one added wins, not the longest.
        if (!prefixMatch && matches(route.path, path))
            prefixMatch = &route;
    }
    return prefixMatch;
}

void FakeService::onNewConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Both connections have `this` as their context, which is what lets disconnect(this) cut
        // them when a socket is handed over or the service goes.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// True means the HTTP path has nothing to do now: the connection was handed over or refused, or
// its head is not complete and stays unread until more comes. False leaves the bytes to
// onReadyRead().
bool FakeService::handOverUpgrade(QTcpSocket *socket)
{
    // The upgrade request must stay unread for the WebSocket server that takes the connection.
    const QByteArray peeked = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = peeked.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return true;
    const std::optional<RecordedRequest> request = parseHead(peeked.left(headEnd));
    if (!request || !request->header("upgrade").toLower().contains("websocket"))
        return false;
    FakeDictationSocket *target = m_webSockets.value(request->path);
    if (!target)
        return false;
    if (const std::optional<FakeResponse> refusal = target->refusal()) {
        // A refused upgrade is answered as plain HTTP, so it is read and recorded here; it does
        // not reach the loop in onReadyRead().
        socket->readAll();
        m_requests.append(*request);
        send(socket, *refusal);
        socket->disconnectFromHost();
        return true;
    }
    // Must come before the handover, or this service would go on reading bytes meant for the
    // WebSocket and delete the socket when it disconnects.
    socket->disconnect(this);
    m_buffers.remove(socket);
    // The WebSocket made from the connection owns it from now on.
    socket->setParent(nullptr);
    target->accept(socket, *request);
    return true;
}

void FakeService::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    // Only tried with an empty buffer, since the WebSocket server needs the request from its first
    // byte. The handover can remove the buffer's entry, so the reference must not be used after
    // it.
    if (buffer.isEmpty() && !m_webSockets.isEmpty() && handOverUpgrade(socket))
        return;
    buffer.append(socket->readAll());
    // One read can bring part of a request or several at once. An incomplete one returns with the
    // buffer unchanged and is parsed again from its start when more bytes come.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        std::optional<RecordedRequest> parsed = parseHead(buffer.left(headEnd));
        if (!parsed) {
            socket->disconnectFromHost();
            return;
        }
        RecordedRequest request = std::move(*parsed);
        const QByteArray rest = buffer.mid(headEnd + 4);
        qsizetype consumed = 0;
        if (request.header("transfer-encoding").toLower().contains("chunked")) {
            if (!decodeChunked(rest, request.body, consumed))
                return;
        } else {
            const qsizetype length = request.header("content-length").toLongLong();
            if (rest.size() < length)
                return;
            request.body = rest.left(length);
            consumed = length;
        }
        // What follows the body is the start of the next request on the connection.
        buffer = rest.mid(consumed);
        // Recorded before it is served, so a handler or a listener already finds it among the
        // requests.
        m_requests.append(request);
        Q_EMIT requestReceived(request);
        serve(socket, request);
    }
}

void FakeService::serve(QTcpSocket *socket, const RecordedRequest &request)
{
    FakeResponse response
        = FakeResponse::json(404, QJsonObject {{QStringLiteral("error"), QStringLiteral("no route")}});
    if (Route *route = findRoute(request.method, request.path)) {
        if (route->handler) {
            response = route->handler(request);
        } else if (!route->responses.isEmpty()) {
            // Queued answers are used up in order and the last one repeats: with 500 and then 200
            // queued, the first request gets 500 and the later ones 200.
            response = route->responses.size() > 1 ? route->responses.takeFirst() : route->responses.first();
        }
    }
    const bool heldRoute = std::any_of(m_heldRoutes.cbegin(), m_heldRoutes.cend(),
        [&](const auto &held) { return held.first == request.method && matches(held.second, request.path); });
    if (m_holding || heldRoute) {
        // The answer is already made, so a handler's effects happen when the request comes, not at
        // its release. Once released it goes out without its delayMs.
        m_held.append({QPointer<QTcpSocket>(socket), response, request});
        Q_EMIT responseHeld();
        return;
    }
    if (response.delayMs > 0) {
        // The client may leave during the wait and its socket be deleted; the guard is then null
        // and nothing is sent.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response] {
            if (guard)
                send(guard, response);
        });
        return;
    }
    send(socket, response);
}

void FakeService::releaseHeld()
{
    m_holding = false;
    m_heldRoutes.clear();
    // The list is emptied first and the sending works on its own copy.
    const auto held = std::exchange(m_held, {});
    for (const Held &kept : held) {
        if (kept.socket)
            send(kept.socket, kept.response);
    }
}

void FakeService::releaseHeldFrom(int first)
{
    const auto later = m_held.mid(first);
    // Keeps the first ones held and does not end the holding. With three held, 1 releases the
    // second and third; with 5 the minimum keeps resize() from adding empty entries.
    m_held.resize(std::min<qsizetype>(first, m_held.size()));
    for (const Held &kept : later) {
        if (kept.socket)
            send(kept.socket, kept.response);
    }
}

QList<RecordedRequest> FakeService::heldRequests() const
{
    QList<RecordedRequest> requests;
    for (const Held &kept : m_held)
        requests.append(kept.request);
    return requests;
}

void FakeService::releaseHeldWhere(const std::function<bool(const RecordedRequest &)> &which)
{
    // Matches are taken out before any is sent, so the list does not change under the iterator.
    // They go out in the order they came, and the others stay held.
    QList<Held> released;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (which(it->request)) {
            released.append(std::move(*it));
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (const Held &kept : released) {
        if (kept.socket)
            send(kept.socket, kept.response);
    }
}

void FakeService::send(QTcpSocket *socket, const FakeResponse &response)
{
    if (response.hangUp) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.eventLines.isEmpty()) {
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        static constexpr qsizetype kPiece = 1024 * 1024;
        if (response.body.size() <= kPiece) {
            socket->write(head + response.body);
            return;
        }
        // A large body goes out a piece at a time as the socket drains, as a server streams a
        // file: held whole in the socket's buffer it would be a second copy in this process.
        socket->write(head);
        // Shared because the connection keeps its own copy of the lambda, and that copy and the
        // direct call below must move the same offset.
        auto sent = std::make_shared<qsizetype>(0);
        const auto more = [socket, body = response.body, sent] {
            // Stops filling once a whole piece waits in the socket, and goes on when bytesWritten
            // tells that some has left. A body of 2.5 MiB goes out as 1, 1 and 0.5 MiB.
            while (*sent < body.size() && socket->bytesToWrite() < kPiece) {
                const qsizetype piece = std::min(kPiece, body.size() - *sent);
                socket->write(body.constData() + *sent, piece);
                *sent += piece;
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    // An event stream has no length, so closing the connection is what ends its body.
    head += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
    socket->write(head);
    ++m_openEventStreams;
    connect(socket, &QTcpSocket::disconnected, this, [this] { --m_openEventStreams; });
    // Lines go out one at a time so that clients see a live stream.
    auto lines = std::make_shared<QList<QByteArray>>(response.eventLines);
    auto written = std::make_shared<int>(0);
    // A child of the socket, so it goes with the socket when the client leaves early.
    auto timer = new QTimer(socket);
    timer->setInterval(response.eventIntervalMs);
    const int pauseAfter = response.eventPauseAfter;
    connect(timer, &QTimer::timeout, socket, [this, socket, lines, timer, written, pauseAfter] {
        // Checked before the count goes up: with a pause after 1, the first tick writes a line and
        // later ticks do nothing until m_eventsResumed is set.
        if (*written == pauseAfter && !m_eventsResumed)
            return;
        ++*written;
        // The stream closes one tick after its last line: two lines at 50 ms go out at about 50
        // and 100 ms, and the close follows at 150.
        if (lines->isEmpty()) {
            timer->stop();
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        socket->write(lines->takeFirst() + '\n');
        socket->flush();
    });
    timer->start();
}

} // namespace murmela::test
