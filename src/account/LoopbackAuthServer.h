#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <stop_token>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <QCoro/QCoroTask>

class QTcpSocket;

namespace murmela {

class Latch;

// The one-shot HTTP listener of a browser sign-in, on 127.0.0.1 and a port the system chooses.
// The approval page calls GET /auth/callback?state=…&device_id=… on it; a request with the state
// this server issued (and the expected device id, when it carries one) gets the "signed in" page
// and wakes the pending wait. Anything else gets a 404 and changes nothing. The callback carries
// no tokens. Any local program can connect, so connections are few, small and short-lived. Lives
// on its owner's thread, whose event loop serves the connections.
class LoopbackAuthServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackAuthServer)

public:
    // The request line and headers must fit in this and arrive within kRequestTimeoutMs.
    static constexpr qsizetype kMaxRequestBytes = 8192;
    static constexpr int kRequestTimeoutMs = 3000;
    // Connections open at once; the oldest gives way to a new one.
    static constexpr int kMaxConnections = 16;

    LoopbackAuthServer(std::optional<QString> expectedDeviceID, QString expectedState, QObject *parent = nullptr);
    ~LoopbackAuthServer() override;

    // Starts listening; returns the port. Throws DeviceLoginError::startFailed when the listener
    // cannot start or gets no port above 1023.
    quint16 start();
    quint16 port() const { return m_port; }
    bool isListening() const { return m_server.isListening(); }
    // True when a matching callback arrived within `timeoutSeconds`; false when the time ran out,
    // the server was stopped or `stop` was requested. A negative or non-finite time counts as 0.
    // One wait at a time: a new wait ends the previous one with false.
    QCoro::Task<bool> waitForCallback(double timeoutSeconds, std::stop_token stop = {});
    // Stops listening and ends a pending wait with false.
    void stop();

    void setExpectedDeviceID(const std::optional<QString> &deviceID) { m_expectedDeviceID = deviceID; }
    // Whether `requestLine` ("GET /auth/callback?state=… HTTP/1.1") is this sign-in's callback.
    bool requestMatches(const QString &requestLine) const;

    static QByteArray signedInReply();
    static QByteArray notFoundReply();

Q_SIGNALS:
    // A matching callback arrived.
    void callbackReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &head);
    void resolve(bool matched);

    // Parent of the accepted connections, which are its children.
    QTcpServer m_server {this};
    std::deque<QPointer<QTcpSocket>> m_connections;
    quint16 m_port = 0;
    QString m_expectedState;
    std::optional<QString> m_expectedDeviceID;
    std::shared_ptr<Latch> m_pending;
};

} // namespace murmela
