/*
 * Plays scripted WebSocket conversations over TCP sockets handed in through accept(), without
 * listening on a port itself. After the upgrade, onNewConnection() enters the socket in
 * m_connections and queues the connect script; onMessage() then records each incoming frame and
 * may queue more steps. run() appends to the connection's queue and next() sends one step per
 * timer, so steps of two scripts on one connection cannot interleave. The entry in m_connections
 * marks a connection as live, and the step timers check it before they touch the socket.
 */
#include "support/FakeDictationSocket.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

namespace murmela::test {

SocketStep SocketStep::message(const QJsonObject &object)
{
    return text(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

SocketStep SocketStep::text(const QByteArray &text)
{
    return SocketStep {Kind::text, text, 0};
}

SocketStep SocketStep::binary(const QByteArray &bytes)
{
    return SocketStep {Kind::binary, bytes, 0};
}

SocketStep SocketStep::drop()
{
    return SocketStep {Kind::drop, {}, 0};
}

SocketStep SocketStep::auth()
{
    return message({{QStringLiteral("status"), QStringLiteral("auth")}});
}

SocketStep SocketStep::partial(const QString &previewText)
{
    return message({{QStringLiteral("status"), QStringLiteral("partial")},
        {QStringLiteral("body"), QJsonObject {{QStringLiteral("preview_text"), previewText}}}});
}

SocketStep SocketStep::final(const QString &polishedText, const QString &rawText)
{
    return message({{QStringLiteral("status"), QStringLiteral("final")},
        {QStringLiteral("body"),
            QJsonObject {{QStringLiteral("polished_text"), polishedText}, {QStringLiteral("raw_text"), rawText}}}});
}

SocketStep SocketStep::error(const QString &message)
{
    // The qualified name is needed because the parameter `message` hides the function of that
    // name.
    return SocketStep::message(
        {{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("message"), message}});
}

FakeDictationSocket::FakeDictationSocket(QObject *parent)
    : QObject(parent)
    , m_server(QStringLiteral("fake dictation socket"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &FakeDictationSocket::onNewConnection);
}

FakeDictationSocket::~FakeDictationSocket()
{
    const auto sockets = m_connections.keys();
    for (QWebSocket *socket : sockets) {
        // Detaching first keeps abort() from running the disconnected handler, which would change
        // m_connections and emit clientClosed() in the middle of destruction.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

QList<QJsonObject> FakeDictationSocket::frames(const QString &type) const
{
    QList<QJsonObject> result;
    for (const QJsonObject &frame : m_frames)
        if (frame.value(QLatin1String("type")).toString() == type)
            result.append(frame);
    return result;
}

QStringList FakeDictationSocket::frameTypes() const
{
    QStringList types;
    for (const QJsonObject &frame : m_frames)
        types.append(frame.value(QLatin1String("type")).toString());
    return types;
}

void FakeDictationSocket::accept(QTcpSocket *socket, const RecordedRequest &handshake)
{
    // Recorded before any delay, so a test sees the handshake even when the client gives up before
    // it is answered.
    m_handshakes.append(handshake);
    if (m_handshakeDelayMs <= 0) {
        m_server.handleConnection(socket);
        return;
    }
    // The socket may be deleted during the delay; the guard is then null and the handshake is
    // dropped.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(m_handshakeDelayMs, this, [this, guard] {
        if (guard)
            m_server.handleConnection(guard);
    });
}

void FakeDictationSocket::onNewConnection()
{
    // Takes every waiting connection, until nextPendingConnection() returns null.
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection {});
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &message) { onMessage(socket, message); });
        // Binary frames are decoded as UTF-8 and take the same path as text frames, so both are
        // recorded and scripted alike.
        connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray &message) { onMessage(socket, QString::fromUtf8(message)); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // With the entry gone, a step timer still waiting for this socket does nothing. The
            // socket is the sender of the signal being handled, hence deleteLater() and not a
            // direct delete.
            m_connections.remove(socket);
            m_closeCodes.append(int(socket->closeCode()));
            Q_EMIT clientClosed(int(socket->closeCode()));
            socket->deleteLater();
        });
        Q_EMIT clientConnected();
        // Even a step with no delay goes out from a timer, so after the slots of clientConnected()
        // have run.
        run(socket, m_onConnect);
    }
}

void FakeDictationSocket::onMessage(QWebSocket *socket, const QString &message)
{
    // Text that is not a JSON object gives an empty object, which is still recorded, with an empty
    // type.
    const QJsonObject frame = QJsonDocument::fromJson(message.toUtf8()).object();
    m_frames.append(frame);
    Q_EMIT frameReceived(frame);
    const QString type = frame.value(QLatin1String("type")).toString();
    const QList<QList<SocketStep>> scripts = m_onFrame.value(type);
    if (scripts.isEmpty())
        return;
    // The count is per type and shared by all connections, and it starts only once the type has a
    // script. With two lists, the frames with index 0, 1 and 2 take lists 0, 1 and 1.
    const int index = m_frameCounts[type]++;
    run(socket, scripts.at(std::min<qsizetype>(index, scripts.size() - 1)));
}

void FakeDictationSocket::run(QWebSocket *socket, const QList<SocketStep> &steps)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->pending.insert(it->pending.end(), steps.begin(), steps.end());
    // A chain already running picks up the new steps by itself; starting a second one would send
    // steps out of turn.
    if (!it->running)
        next(socket);
}

void FakeDictationSocket::next(QWebSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    if (it->pending.empty()) {
        it->running = false;
        return;
    }
    it->running = true;
    // Copied and removed before the wait, because the queue can grow, or the whole entry vanish,
    // before the timer fires.
    const SocketStep step = it->pending.front();
    it->pending.pop_front();
    QPointer<QWebSocket> guard(socket);
    // The next timer starts only after this step is sent, so delays of 50 and 20 ms send at about
    // 50 and 70 ms.
    QTimer::singleShot(step.delayMs, this, [this, guard, step] {
        if (!guard || !m_connections.contains(guard))
            return;
        switch (step.kind) {
        case SocketStep::Kind::text:
            guard->sendTextMessage(QString::fromUtf8(step.payload));
            break;
        case SocketStep::Kind::binary:
            guard->sendBinaryMessage(step.payload);
            break;
        case SocketStep::Kind::drop:
            // No call to next() follows: the steps still queued are discarded with the connection.
            guard->abort();
            return;
        }
        next(guard);
    });
}

} // namespace murmela::test
