/*
 * Turns the signals of a QWebSocket into calls that a coroutine can await. The signal handlers
 * record what happened (connected, a queued message, the first failure) and emit changed();
 * open(), send() and receive() wait on that signal and test the recorded state again after each
 * wake, because it does not say what changed. A failure is never cleared, so an object serves one
 * connection, and open() has to finish before send().
 */
#include "dictation/cloud/DictationSocket.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStringDecoder>

#include "dictation/cloud/CloudError.h"

namespace murmela {

namespace {

UrlError::Code codeFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return UrlError::Code::cannotConnectToHost;
    case QAbstractSocket::RemoteHostClosedError:
        return UrlError::Code::networkConnectionLost;
    case QAbstractSocket::HostNotFoundError:
        return UrlError::Code::cannotFindHost;
    case QAbstractSocket::SocketTimeoutError:
        return UrlError::Code::timedOut;
    case QAbstractSocket::NetworkError:
        return UrlError::Code::networkConnectionLost;
    case QAbstractSocket::SslHandshakeFailedError:
        return UrlError::Code::secureConnectionFailed;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return UrlError::Code::badURL;
    // Errors without a case of their own keep their text through onError(), but not a specific
    // code.
    default:
        return UrlError::Code::unknown;
    }
}

} // namespace

QUrl DictationSocket::address(const QString &baseURL)
{
    QString text = baseURL;
    text.replace(QLatin1String("https://"), QLatin1String("wss://"));
    text.replace(QLatin1String("http://"), QLatin1String("ws://"));
    text += QLatin1String("/dictation/ws");
    const QUrl url(text, QUrl::StrictMode);
    // A base without a scheme, such as "host", still parses as a valid relative address, so
    // validity alone would let it through.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    return url;
}

DictationSocket::DictationSocket(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        m_connected = true;
        Q_EMIT changed();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &DictationSocket::onTextMessage);
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &DictationSocket::onBinaryMessage);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &DictationSocket::onError);
    connect(&m_socket, &QWebSocket::disconnected, this, &DictationSocket::onDisconnected);
    // send() waits for the write buffer to empty; without this connection, nothing would wake it
    // as the bytes leave.
    connect(&m_socket, &QWebSocket::bytesWritten, this, &DictationSocket::changed);
}

std::shared_ptr<DictationSocket> DictationSocket::create()
{
    // The last reference can be dropped by a coroutine that changed() has just resumed. Deleting
    // later keeps the object alive until that emission has returned.
    return std::shared_ptr<DictationSocket>(
        new DictationSocket, [](DictationSocket *socket) { socket->deleteLater(); });
}

DictationSocket::~DictationSocket()
{
    // abort() can emit disconnected, which would otherwise run onDisconnected() and wake waiters
    // from an object that is being destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

QCoro::Task<void> DictationSocket::open(QUrl url, QString token, CloudDeadline deadline)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    m_socket.open(request);
    while (!m_connected && !m_failure) {
        auto pendingWaitForSignal = waitForSignal(this, &DictationSocket::changed, deadline);
        if (!co_await std::move(pendingWaitForSignal)) {
            m_socket.abort();
            throw CloudError::timeout();
        }
    }
    // m_connected is never reset, so the failure is tested even when the loop ended on a
    // connection.
    if (m_failure)
        throw *m_failure;
}

QCoro::Task<void> DictationSocket::send(QJsonObject frame, CloudDeadline deadline)
{
    if (m_failure)
        throw *m_failure;
    if (!m_connected)
        throw UrlError(UrlError::Code::networkConnectionLost, QStringLiteral("The socket is not connected."));
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    if (m_socket.sendTextMessage(text) <= 0 && !m_failure)
        fail(UrlError::Code::networkConnectionLost, QStringLiteral("The message could not be sent."));
    // bytesToWrite() covers the whole socket, so this also waits for frames queued by others. A
    // timeout here leaves the socket open and the text in its buffer, unlike one in open().
    while (!m_failure && m_socket.bytesToWrite() > 0) {
        auto pendingWaitForSignal = waitForSignal(this, &DictationSocket::changed, deadline);
        if (!co_await std::move(pendingWaitForSignal))
            throw CloudError::timeout();
    }
    if (m_failure)
        throw *m_failure;
}

QCoro::Task<QString> DictationSocket::receive(CloudDeadline deadline)
{
    while (m_messages.empty() && !m_failure) {
        auto pendingWaitForSignal = waitForSignal(this, &DictationSocket::changed, deadline);
        if (!co_await std::move(pendingWaitForSignal))
            throw CloudError::timeout();
    }
    // Queued messages are handed out before a failure is reported, so a final text followed at
    // once by a disconnect is still read.
    if (m_messages.empty())
        throw *m_failure;
    QString message = std::move(m_messages.front());
    m_messages.pop_front();
    co_return message;
}

void DictationSocket::close()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.close(QWebSocketProtocol::CloseCodeGoingAway);
    // Recording the failure here wakes pending waits without the closing handshake having to
    // finish. An earlier failure stays the reported one, and a disconnected signal that comes
    // later does not replace this one.
    fail(UrlError::Code::cancelled, QStringLiteral("The socket was closed."));
}

void DictationSocket::onTextMessage(const QString &message)
{
    m_messages.push_back(message);
    Q_EMIT changed();
}

void DictationSocket::onBinaryMessage(const QByteArray &message)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(message);
    // "{}" has no status, so DictationFrames::read() skips it, and one undecodable message does
    // not end the stream with a parse error.
    m_messages.push_back(decoder.hasError() ? QStringLiteral("{}") : text);
    Q_EMIT changed();
}

void DictationSocket::onError(QAbstractSocket::SocketError error)
{
    fail(codeFor(error), m_socket.errorString());
}

void DictationSocket::onDisconnected()
{
    fail(UrlError::Code::networkConnectionLost, QStringLiteral("The socket was closed by the service."));
}

void DictationSocket::fail(UrlError::Code code, const QString &message)
{
    // The first cause is the one reported.
    if (!m_failure)
        m_failure.emplace(code, message);
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_DictationSocket.cpp"
