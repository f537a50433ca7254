#include "support/FakeService.h"

#include <algorithm>
#include <utility>

#include "support/FakeDictationSocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace murmela::test {

namespace {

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
    body.clear();
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        const qsizetype size = data.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return false;
        pos = lineEnd + 2;
        if (size == 0) {
            const qsizetype end = data.indexOf("\r\n", pos);
            if (end < 0)
                return false;
            consumed = end + 2;
            return true;
        }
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
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2)
        return std::nullopt;
    RecordedRequest request;
    request.method = requestLine.at(0).toUpper();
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
    const auto sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeService::start(quint16 port)
{
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, port);
}

quint16 FakeService::port() const
{
    return m_server.serverPort();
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

FakeService::Route *FakeService::findRoute(const QByteArray &method, const QString &path)
{
    // Exact paths win over prefixes.
    Route *prefixMatch = nullptr;
    for (Route &route : m_routes) {
        if (route.method != method.toUpper())
            continue;
        if (route.path == path)
            return &route;
        if (!prefixMatch && matches(route.path, path))
            prefixMatch = &route;
    }
    return prefixMatch;
}

void FakeService::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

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
        socket->readAll();
        m_requests.append(*request);
        send(socket, *refusal);
        socket->disconnectFromHost();
        return true;
    }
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
    if (buffer.isEmpty() && !m_webSockets.isEmpty() && handOverUpgrade(socket))
        return;
    buffer.append(socket->readAll());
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
        buffer = rest.mid(consumed);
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
            response = route->responses.size() > 1 ? route->responses.takeFirst() : route->responses.first();
        }
    }
    const bool heldRoute = std::any_of(m_heldRoutes.cbegin(), m_heldRoutes.cend(),
        [&](const auto &held) { return held.first == request.method && matches(held.second, request.path); });
    if (m_holding || heldRoute) {
        m_held.append({QPointer<QTcpSocket>(socket), response});
        Q_EMIT responseHeld();
        return;
    }
    if (response.delayMs > 0) {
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
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, response] : held) {
        if (socket)
            send(socket, response);
    }
}

void FakeService::releaseHeldFrom(int first)
{
    const auto later = m_held.mid(first);
    m_held.resize(std::min<qsizetype>(first, m_held.size()));
    for (const auto &[socket, response] : later) {
        if (socket)
            send(socket, response);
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
        socket->write(head + response.body);
        return;
    }
    head += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
    socket->write(head);
    // Lines go out one at a time so that clients see a live stream.
    auto lines = std::make_shared<QList<QByteArray>>(response.eventLines);
    auto written = std::make_shared<int>(0);
    auto timer = new QTimer(socket);
    timer->setInterval(response.eventIntervalMs);
    const int pauseAfter = response.eventPauseAfter;
    connect(timer, &QTimer::timeout, socket, [this, socket, lines, timer, written, pauseAfter] {
        if (*written == pauseAfter && !m_eventsResumed)
            return;
        ++*written;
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
