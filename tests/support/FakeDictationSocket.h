#pragma once

#include <deque>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QWebSocketServer>

#include "support/FakeService.h"

class QTcpSocket;
class QWebSocket;

namespace murmela::test {

// One scripted step of the fake dictation socket: a message to the client, or the connection
// dropped. Steps of one connection run in order, each `delayMs` after the one before.
struct SocketStep
{
    enum class Kind { text, binary, drop };
    Kind kind = Kind::text;
    QByteArray payload;
    int delayMs = 0;

    static SocketStep message(const QJsonObject &object);
    static SocketStep text(const QByteArray &text);
    static SocketStep binary(const QByteArray &bytes);
    // The TCP connection closes with no close frame.
    static SocketStep drop();
    SocketStep &after(int ms)
    {
        delayMs = ms;
        return *this;
    }

    // The service's messages.
    static SocketStep auth();
    static SocketStep partial(const QString &previewText);
    static SocketStep final(const QString &polishedText, const QString &rawText);
    static SocketStep error(const QString &message);
};

// The service's dictation socket for a FakeService route (FakeService::addWebSocket): records the
// handshakes and every client frame, and answers by script: steps on connect, and steps when a
// frame of a "type" arrives (the n-th such frame over all connections takes the n-th list; the
// last list repeats).
class FakeDictationSocket final : public QObject
{
    Q_OBJECT

public:
    explicit FakeDictationSocket(QObject *parent = nullptr);
    ~FakeDictationSocket() override;

    void onConnect(const QList<SocketStep> &steps) { m_onConnect = steps; }
    void onFrame(const QString &type, const QList<SocketStep> &steps) { m_onFrame[type].append(steps); }
    // The handshake is answered this long after it arrived.
    void setHandshakeDelay(int ms) { m_handshakeDelayMs = ms; }
    // The upgrade is refused with this HTTP answer.
    void refuseWith(const FakeResponse &response) { m_refusal = response; }

    QList<RecordedRequest> handshakes() const { return m_handshakes; }
    QList<QJsonObject> frames() const { return m_frames; }
    QList<QJsonObject> frames(const QString &type) const;
    QStringList frameTypes() const;
    // The close code of each connection that ended, in order.
    QList<int> closeCodes() const { return m_closeCodes; }

    // Takes over a connection whose upgrade request FakeService has read (but not consumed).
    void accept(QTcpSocket *socket, const RecordedRequest &handshake);
    std::optional<FakeResponse> refusal() const { return m_refusal; }

Q_SIGNALS:
    void clientConnected();
    void frameReceived(const QJsonObject &frame);
    void clientClosed(int code);

private:
    struct Connection
    {
        std::deque<SocketStep> pending;
        bool running = false;
    };

    void onNewConnection();
    void onMessage(QWebSocket *socket, const QString &message);
    void run(QWebSocket *socket, const QList<SocketStep> &steps);
    void next(QWebSocket *socket);

    QWebSocketServer m_server;
    QList<SocketStep> m_onConnect;
    QHash<QString, QList<QList<SocketStep>>> m_onFrame;
    QHash<QString, int> m_frameCounts;
    QHash<QWebSocket *, Connection> m_connections;
    int m_handshakeDelayMs = 0;
    std::optional<FakeResponse> m_refusal;
    QList<RecordedRequest> m_handshakes;
    QList<QJsonObject> m_frames;
    QList<int> m_closeCodes;
};

} // namespace murmela::test
