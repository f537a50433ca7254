/*
 * Keeps one web socket open to the service and hands the state changes it receives to
 * SelfStateSync. connectTo() stores the address and token and opens a socket; its signals lead to
 * handle() for messages or to onFailure(), which drops it and may schedule another open(). Two
 * guards keep late events out: socket callbacks compare their socket with the current one, and
 * waiting reconnects compare generation numbers.
 */
#include "self/state/SelfPushClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include "self/records/SelfStateRecords.h"
#include "self/state/SelfStateSync.h"

namespace murmela {

SelfPushClient::SelfPushClient(SelfStateSync *sync, QObject *parent)
    : QObject(parent)
    , m_sync(sync ? sync : &SelfStateSync::shared())
{
    m_sleep = [this](int seconds, std::function<void()> then) {
        // With this client as its context, the timer does not fire once the client is destroyed.
        QTimer::singleShot(seconds * 1000, this, std::move(then));
    };
}

SelfPushClient::~SelfPushClient()
{
    // Detaches the socket first, so that it cannot signal into a client that is being torn down.
    closeCurrent();
}

SelfPushClient &SelfPushClient::shared()
{
    static SelfPushClient client;
    return client;
}

QUrl SelfPushClient::socketAddress(const QString &baseURL, const QString &token)
{
    QString base = baseURL;
    base.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
    base.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
    while (base.startsWith(QLatin1Char('/')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
    const QUrl url(base + QStringLiteral("/self/sync?token=") + encoded, QUrl::StrictMode);
    // An empty QUrl stands for an unusable address; open() then stops without a signal or a retry.
    if (!url.isValid() || (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss"))
        || url.host().isEmpty())
        return {};
    return url;
}

bool SelfPushClient::isOpen() const
{
    return m_socket && m_connected;
}

void SelfPushClient::connectTo(const QString &baseURL, const QString &token)
{
    m_baseURL = baseURL;
    m_token = token;
    // Voids a reconnect still waiting in m_sleep, which cannot be cancelled and will find a
    // different number when it ends.
    ++m_generation;
    m_reconnectPending = false;
    m_backoffSeconds = kFirstBackoffSeconds;
    open();
}

void SelfPushClient::closeCurrent()
{
    if (!m_socket)
        return;
    QWebSocket *old = m_socket;
    // Cleared before abort(), and the signals cut as well, because aborting can itself report a
    // disconnect, which would otherwise count as a new failure.
    m_socket = nullptr;
    m_connected = false;
    old->disconnect(this);
    old->abort();
    // Deleted later, not now: this may run inside a signal of that very socket.
    old->deleteLater();
}

void SelfPushClient::open()
{
    closeCurrent();
    if (m_baseURL.isEmpty() || m_token.isEmpty())
        return;
    const QUrl address = socketAddress(m_baseURL, m_token);
    if (!address.isValid())
        return;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket != m_socket)
            return;
        m_connected = true;
        // Only a socket that is really open proves the service takes this token.
        m_backoffSeconds = kFirstBackoffSeconds;
        Q_EMIT opened();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == m_socket)
            handle(text);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket] { onFailure(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onFailure(socket); });
    socket->open(address);
}

void SelfPushClient::onFailure(QWebSocket *socket)
{
    // One breakdown can raise both error and disconnected. The first closes the socket, so the
    // second no longer matches and no second reconnect is scheduled.
    if (socket != m_socket)
        return;
    // A refusal of the handshake is the service's answer to this token: the connection was made
    // and the upgrade turned down with an HTTP status, which only the error text carries.
    const bool refused
        = !m_connected && socket->errorString().contains(QLatin1String("http status code"), Qt::CaseInsensitive);
    // Must follow the test above, which needs both m_connected and the error text of the socket
    // dropped here.
    closeCurrent();
    Q_EMIT failed(refused);
    if (!refused)
        scheduleReconnect();
}

void SelfPushClient::scheduleReconnect()
{
    const int delay = m_backoffSeconds;
    // The waits run 5, 10, 20, 40, then 60 seconds: doubling 40 gives 80, which is capped.
    m_backoffSeconds = std::min(delay * 2, kMaxBackoffSeconds);
    const quint64 generation = ++m_generation;
    m_reconnectPending = true;
    // A replaced sleep function may outlive this client, so the callback checks a guarded pointer
    // before touching it.
    QPointer<SelfPushClient> self(this);
    m_sleep(delay, [self, generation] {
        if (!self || self->m_generation != generation)
            return;
        self->m_reconnectPending = false;
        self->open();
    });
}

void SelfPushClient::handle(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject envelope = document.object();
    if (envelope.value(QStringLiteral("type")).toString() != QLatin1String("state_change"))
        return;
    const QJsonValue change = envelope.value(QStringLiteral("change"));
    if (!change.isObject())
        return;
    std::optional<SelfStateChange> decoded;
    try {
        decoded = json::decode<SelfStateChange>(change.toObject());
    } catch (const std::exception &) {
        // A change that does not decode, for instance with null inside its payload, is skipped and
        // the socket stays open.
        return;
    }
    if (decoded)
        m_sync->applyRemote(*decoded);
}

} // namespace murmela

#include "moc_SelfPushClient.cpp"
