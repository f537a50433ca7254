/*
 * Answers HTTP requests on a loopback port and turns a matching browser callback into the result
 * of a waiting coroutine. After start(), each accepted socket gathers its request head in its own
 * properties, handle() answers it, and a match emits callbackReceived() and fires the latch in
 * m_pending. waitForCallback() creates that latch and has to be waiting before the callback
 * arrives, since a match without a latch is not remembered. A timeout, a stop request, stop() and
 * destruction fire the same latch with 0.
 */
#include "account/LoopbackAuthServer.h"

#include <chrono>
#include <cmath>

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "account/DeviceLoginService.h"
#include "base/Latch.h"

namespace murmela {

namespace {

QString firstQueryValue(const QUrlQuery &query, const QString &name)
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

LoopbackAuthServer::LoopbackAuthServer(std::optional<QString> expectedDeviceID, QString expectedState, QObject *parent)
    : QObject(parent)
    , m_expectedState(std::move(expectedState))
    , m_expectedDeviceID(std::move(expectedDeviceID))
{
    m_server.setMaxPendingConnections(16);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackAuthServer::onNewConnection);
}

LoopbackAuthServer::~LoopbackAuthServer()
{
    stop();
}

quint16 LoopbackAuthServer::start()
{
    // The loopback address only: nothing on the network may reach the callback.
    if (!m_server.listen(QHostAddress::LocalHost, 0) || m_server.serverPort() <= 1023) {
        // Port 0 lets the system choose, and the listener may be open on a port that is refused
        // here, so it is closed before the throw.
        m_server.close();
        throw DeviceLoginError(DeviceLoginError::Kind::startFailed);
    }
    m_port = m_server.serverPort();
    return m_port;
}

void LoopbackAuthServer::stop()
{
    m_server.close();
    resolve(false);
}

QByteArray LoopbackAuthServer::signedInReply()
{
    return QByteArrayLiteral("HTTP/1.1 200 OK\r\n"
                             "Content-Type: text/html; charset=utf-8\r\n"
                             "Connection: close\r\n"
                             "\r\n"
                             "<!doctype html><html><body style=\"font-family:system-ui;padding:2rem\">\n"
                             "<h1>Murmela</h1><p>Signed in \xe2\x80\x94 you can close this window and return to the "
                             "app.</p>\n"
                             "</body></html>");
}

QByteArray LoopbackAuthServer::notFoundReply()
{
    // Content-Length must follow the body: "Not found" plus the newline is 10 bytes.
    return QByteArrayLiteral("HTTP/1.1 404 Not Found\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n"
                             "Content-Length: 10\r\n"
                             "Connection: close\r\n"
                             "\r\n"
                             "Not found\n");
}

bool LoopbackAuthServer::requestMatches(const QString &requestLine) const
{
    if (!requestLine.toUpper().startsWith(QLatin1String("GET ")))
        return false;
    const QStringList pieces = requestLine.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return false;
    // The target is appended to a fixed origin. One without a leading slash could change the host,
    // as "@other/auth/callback" would, so the host is compared again.
    const QUrl url(QStringLiteral("http://127.0.0.1") + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid() || url.host() != QLatin1String("127.0.0.1"))
        return false;
    if (!url.path().startsWith(QLatin1String("/auth/callback")))
        return false;
    const QUrlQuery query(url);
    // An empty expected state refuses every request instead of matching one that carries no state.
    if (m_expectedState.isEmpty() || firstQueryValue(query, QStringLiteral("state")) != m_expectedState)
        return false;
    if (m_expectedDeviceID && !m_expectedDeviceID->isEmpty()) {
        const QString deviceID = firstQueryValue(query, QStringLiteral("device_id"));
        if (!deviceID.isEmpty() && deviceID != *m_expectedDeviceID)
            return false;
    }
    return true;
}

void LoopbackAuthServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Sockets delete themselves and leave null pointers behind; removing those first makes the
        // limit count live connections, so that no open one is dropped needlessly.
        std::erase_if(m_connections, [](const QPointer<QTcpSocket> &open) { return open.isNull(); });
        if (int(m_connections.size()) >= kMaxConnections) {
            if (const QPointer<QTcpSocket> oldest = m_connections.front())
                oldest->abort();
            m_connections.pop_front();
        }
        m_connections.emplace_back(socket);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A connection that does not complete its request in time is closed.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void LoopbackAuthServer::onReadyRead(QTcpSocket *socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // The request may come in pieces: read until the headers have ended.
    QByteArray head = socket->property("head").toByteArray() + socket->read(kMaxRequestBytes + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    // Reading one byte past the limit makes an oversized head recognisable: it falls through with
    // end below 0, becomes an empty head and gets the 404 reply.
    if (end < 0 && head.size() <= kMaxRequestBytes) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QVariant());
    socket->setProperty("answered", true);
    handle(socket, end < 0 ? QByteArray() : head.left(end));
}

void LoopbackAuthServer::handle(QTcpSocket *socket, const QByteArray &head)
{
    QString text = QString::fromUtf8(head);
    if (text.startsWith(QLatin1String("\r\n")))
        text = text.mid(2);
    const qsizetype end = text.indexOf(QLatin1String("\r\n"));
    const QString requestLine = end >= 0 ? text.left(end) : text;
    const bool matched = !requestLine.isEmpty() && requestMatches(requestLine);
    socket->write(matched ? signedInReply() : notFoundReply());
    // Closes only after the queued reply has been written, which abort() would discard.
    socket->disconnectFromHost();
    if (matched) {
        Q_EMIT callbackReceived();
        resolve(true);
    }
}

void LoopbackAuthServer::resolve(bool matched)
{
    // Emptied before firing, so that a waiter which resumes at once and starts a new wait does not
    // have its latch taken away; the local pointer keeps this one alive.
    if (const std::shared_ptr<Latch> pending = std::exchange(m_pending, nullptr))
        pending->fire(matched ? 1 : 0);
}

QCoro::Task<bool> LoopbackAuthServer::waitForCallback(double timeoutSeconds, std::stop_token stop)
{
    // Ends an earlier wait with false, so at most one latch is pending.
    resolve(false);
    auto pending = std::make_shared<Latch>();
    m_pending = pending;
    // NaN, infinite and negative timeouts become 0. The cap of seven days below keeps the
    // conversion to milliseconds in range: 2.5 gives 2500, and anything above 604800 gives
    // 604800000.
    const double seconds = std::isfinite(timeoutSeconds) ? std::max(0.0, timeoutSeconds) : 0.0;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [pending] { pending->fire(0); });
    timer.start(std::chrono::milliseconds(qint64(std::min(seconds, 86400.0 * 7) * 1000)));
    std::stop_callback onStop(stop, [pending] { pending->fire(0); });
    const QPointer<LoopbackAuthServer> self(this);
    const bool matched = co_await pending->wait() == 1;
    // The server may be gone by now, or a later wait may have put its own latch here; only the
    // latch of this wait is cleared.
    if (self && m_pending == pending)
        m_pending.reset();
    co_return matched;
}

} // namespace murmela

#include "moc_LoopbackAuthServer.cpp"
