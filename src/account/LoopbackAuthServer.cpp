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
    const QUrl url(QStringLiteral("http://127.0.0.1") + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid() || url.host() != QLatin1String("127.0.0.1"))
        return false;
    if (!url.path().startsWith(QLatin1String("/auth/callback")))
        return false;
    const QUrlQuery query(url);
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
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // One read: the request line comes first, so the first bytes are enough.
        connect(
            socket, &QTcpSocket::readyRead, this, [this, socket] { handle(socket); }, Qt::SingleShotConnection);
    }
}

void LoopbackAuthServer::handle(QTcpSocket *socket)
{
    QString text = QString::fromUtf8(socket->read(kMaxRequestBytes));
    if (text.startsWith(QLatin1String("\r\n")))
        text = text.mid(2);
    const qsizetype end = text.indexOf(QLatin1String("\r\n"));
    const QString requestLine = end >= 0 ? text.left(end) : text;
    const bool matched = requestMatches(requestLine);
    socket->write(matched ? signedInReply() : notFoundReply());
    socket->disconnectFromHost();
    if (matched) {
        Q_EMIT callbackReceived();
        resolve(true);
    }
}

void LoopbackAuthServer::resolve(bool matched)
{
    if (const std::shared_ptr<Latch> pending = std::exchange(m_pending, nullptr))
        pending->fire(matched ? 1 : 0);
}

QCoro::Task<bool> LoopbackAuthServer::waitForCallback(double timeoutSeconds, std::stop_token stop)
{
    resolve(false);
    auto pending = std::make_shared<Latch>();
    m_pending = pending;
    const double seconds = std::isfinite(timeoutSeconds) ? std::max(0.0, timeoutSeconds) : 0.0;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [pending] { pending->fire(0); });
    timer.start(std::chrono::milliseconds(qint64(std::min(seconds, 86400.0 * 7) * 1000)));
    std::stop_callback onStop(stop, [pending] { pending->fire(0); });
    const QPointer<LoopbackAuthServer> self(this);
    const bool matched = co_await pending->wait() == 1;
    if (self && m_pending == pending)
        m_pending.reset();
    co_return matched;
}

} // namespace murmela
