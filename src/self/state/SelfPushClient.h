#pragma once

#include <functional>
#include <memory>

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebSocket;

namespace murmela {

class SelfStateSync;

// The receive-only socket through which the service pushes state changes made on the user's
// other devices; each change reaches SelfStateSync::applyRemote. Nothing is ever sent on it.
// A socket that fails is opened again after a back-off (5 s, doubled up to 60 s, back to 5 s once
// a socket is open); a handshake the service refuses waits for the next connectTo(), since the
// same token would be refused again. The address holds the token: it is never logged. Main thread.
class SelfPushClient final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFirstBackoffSeconds = 5;
    static constexpr int kMaxBackoffSeconds = 60;

    // Runs `then` after `seconds`; the default is a timer of this client.
    using Sleep = std::function<void(int seconds, std::function<void()> then)>;

    explicit SelfPushClient(SelfStateSync *sync = nullptr, QObject *parent = nullptr);
    ~SelfPushClient() override;

    static SelfPushClient &shared();

    void setSleep(Sleep sleep) { m_sleep = std::move(sleep); }

    // "https://" becomes "wss://", "http://" "ws://", "/" trimmed from both ends, then
    // "/self/sync?token=" and the token percent-encoded.
    static QUrl socketAddress(const QString &baseURL, const QString &token);

    // Keeps the address and token, drops a waiting reconnect and opens a socket now.
    void connectTo(const QString &baseURL, const QString &token);

    int backoffSeconds() const { return m_backoffSeconds; }
    bool isOpen() const;
    // A reconnect is waiting.
    bool reconnectPending() const { return m_reconnectPending; }

Q_SIGNALS:
    // A socket was opened (the handshake was accepted).
    void opened();
    // A socket failed; `refused` when the service refused its handshake.
    void failed(bool refused);

private:
    void open();
    void closeCurrent();
    void onFailure(QWebSocket *socket);
    void scheduleReconnect();
    void handle(const QString &text);

    SelfStateSync *m_sync;
    Sleep m_sleep;
    QString m_baseURL;
    QString m_token;
    QPointer<QWebSocket> m_socket;
    bool m_connected = false;
    int m_backoffSeconds = kFirstBackoffSeconds;
    bool m_reconnectPending = false;
    // Raised by each connectTo() and each reconnect: a wait that ends after a newer one is void.
    quint64 m_generation = 0;
};

} // namespace murmela
