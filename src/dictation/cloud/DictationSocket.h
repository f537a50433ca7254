#pragma once

#include <deque>
#include <memory>
#include <optional>

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <QCoro/QCoroTask>

#include "account/UrlError.h"
#include "dictation/cloud/CloudWait.h"

namespace murmela {

// One connection to the service's dictation socket. Frames go out only once the socket reports
// itself connected; server messages are queued as text until read. Lives on one thread.
class DictationSocket final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DictationSocket)

public:
    // The base address with "https://" made "wss://" and "http://" made "ws://", followed by
    // "/dictation/ws"; invalid when that does not parse as an address.
    static QUrl address(const QString &baseURL);

    explicit DictationSocket(QObject *parent = nullptr);
    // A socket shared by the coroutines that wait on it, deleted from the event loop.
    static std::shared_ptr<DictationSocket> create();
    ~DictationSocket() override;

    // Opens `url` with "Authorization: Bearer <token>" and returns once connected. Throws
    // UrlError when the connection or the handshake fails, CloudError::timeout at `deadline`.
    QCoro::Task<void> open(QUrl url, QString token, CloudDeadline deadline);
    // Sends `frame` as one compact JSON text message and returns once it has left. Throws
    // UrlError when the socket is not open or drops first, CloudError::timeout at `deadline`.
    QCoro::Task<void> send(QJsonObject frame, CloudDeadline deadline = {});
    // The next server message as text: a binary one decoded as UTF-8, or "{}" when it is not
    // UTF-8. Throws UrlError once the socket is closed and nothing is left to read, and
    // CloudError::timeout at `deadline`.
    QCoro::Task<QString> receive(CloudDeadline deadline);
    // Closes with code 1001 (going away) and no reason; pending and later calls fail.
    void close();

    bool isOpen() const { return m_connected && !m_failure; }

Q_SIGNALS:
    // The socket connected, failed or closed, a message arrived, or bytes left.
    void changed();

private:
    void onTextMessage(const QString &message);
    void onBinaryMessage(const QByteArray &message);
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void fail(UrlError::Code code, const QString &message);

    QWebSocket m_socket;
    std::deque<QString> m_messages;
    std::optional<UrlError> m_failure;
    bool m_connected = false;
};

} // namespace murmela
