#include "foundation/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/MurmelaLog.h"

namespace murmela {

namespace {

const QString kQuitName = QStringLiteral("murmela.quit");
constexpr int kConnectTimeoutMs = 1000;
// How long a self-test waits for the running copy to finish quitting.
constexpr int kQuitWaitMs = 5000;
constexpr qsizetype kMaxMessageBytes = 64 * 1024;
constexpr qsizetype kMaxServiceNameLength = 32;

SingleInstance *g_instance = nullptr;

// $XDG_RUNTIME_DIR is private to the user; without it, a folder of our own below /tmp.
QString runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    const QString fallback = QDir::tempPath() + QStringLiteral("/murmela-") + QString::number(getuid());
    const QByteArray path = QFile::encodeName(fallback);
    ::mkdir(path.constData(), 0700);
    struct stat info
    {
    };
    // Someone else's folder of that name must not receive our socket.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return {};
    ::chmod(path.constData(), 0700);
    return fallback;
}

struct Peer
{
    bool known = false;
    pid_t pid = 0;
    uid_t uid = 0;
};

Peer peerOf(const QLocalSocket &socket)
{
    Peer peer;
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (socket.socketDescriptor() >= 0
        && ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) {
        peer.known = true;
        peer.pid = credentials.pid;
        peer.uid = credentials.uid;
    }
    return peer;
}

QStringList linksIn(const QStringList &arguments)
{
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("murmela"))
            links.append(url.toString());
    }
    return links;
}

// The word after "--service" (or of "--service=<word>"); the running copy judges it.
QString serviceIn(const QStringList &arguments)
{
    const QString option = QStringLiteral("--service");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (arguments.at(i).startsWith(option + u'='))
            return arguments.at(i).mid(option.size() + 1);
    }
    return {};
}

QByteArray message(const QString &name, const QStringList &urls = {}, const QString &service = {})
{
    QJsonObject object {{QStringLiteral("name"), name}};
    if (!urls.isEmpty())
        object.insert(QStringLiteral("urls"), QJsonArray::fromStringList(urls));
    if (!service.isEmpty())
        object.insert(QStringLiteral("service"), service);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool writeAll(QLocalSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kConnectTimeoutMs))
            return false;
    }
    return true;
}

bool send(QLocalSocket &socket, const QByteArray &bytes)
{
    if (!writeAll(socket, bytes))
        return false;
    socket.disconnectFromServer();
    return true;
}

} // namespace

const QString SingleInstance::showPrimaryWindowName = QStringLiteral("murmela.showPrimaryWindow");

QString SingleInstance::socketPath()
{
    const QString directory = runtimeDirectory();
    if (directory.isEmpty())
        return {};
    // One socket per data folder: a copy with another HOME owns other files and may run beside.
    const QByteArray digest
        = QCryptographicHash::hash(QFile::encodeName(Paths::dataDir()), QCryptographicHash::Sha256).toHex().left(16);
    return directory + QStringLiteral("/murmela-") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

bool SingleInstance::activateExistingOrClaim()
{
    return activateExistingOrClaim(QCoreApplication::arguments());
}

bool SingleInstance::activateExistingOrClaim(const QStringList &arguments)
{
    if (g_instance)
        return true;
    const QString path = socketPath();
    if (path.isEmpty())
        return true;
    const bool selfTest = std::any_of(arguments.begin(), arguments.end(),
        [](const QString &a) { return a.startsWith(QLatin1String("--self-test")); });

    // Two tries: a copy starting at the same moment may take the socket between our two steps.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            const Peer peer = peerOf(socket);
            if (peer.known && peer.uid != getuid()) {
                MurmelaLog::error(QStringLiteral("Single instance: socket owned by another user; not handing over"));
                return true;
            }
            const QString pid = peer.known ? QString::number(peer.pid) : QStringLiteral("?");
            if (selfTest) {
                MurmelaLog::info(QStringLiteral("Self-test terminating existing Murmela (pid=%1)").arg(pid));
                // The running copy's end of the connection closes when it has quit.
                if (writeAll(socket, message(kQuitName)) && socket.state() == QLocalSocket::ConnectedState)
                    socket.waitForDisconnected(kQuitWaitMs);
                // Whether or not it has gone by now, the socket is ours from here on.
                QLocalServer::removeServer(path);
            } else {
                MurmelaLog::info(
                    QStringLiteral("Murmela already running (pid=%1) — activating existing instance").arg(pid));
                send(socket, message(showPrimaryWindowName, linksIn(arguments), serviceIn(arguments)));
                return false;
            }
        } else if (socket.error() == QLocalSocket::ConnectionRefusedError) {
            // Nobody listens: what is left is the socket file of a copy that crashed.
            QLocalServer::removeServer(path);
        }

        auto *server = new QLocalServer(QCoreApplication::instance());
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(path)) {
            g_instance = new SingleInstance(server);
            return true;
        }
        delete server;
    }
    // The socket could not be had; going on alone is better than not starting at all.
    MurmelaLog::error(QStringLiteral("Single instance: could not listen on ") + path);
    return true;
}

void SingleInstance::release()
{
    if (!g_instance)
        return;
    g_instance->m_server->close();
    g_instance->m_server->deleteLater();
    g_instance->deleteLater();
    g_instance = nullptr;
}

SingleInstance::SingleInstance(QLocalServer *server)
    : QObject(server)
    , m_server(server)
{
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        const Peer peer = peerOf(*socket);
        if (!peer.known || peer.uid != getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket *socket)
{
    while (socket->canReadLine())
        handleMessage(socket->readLine(kMaxMessageBytes).trimmed());
    if (socket->bytesAvailable() > kMaxMessageBytes)
        socket->abort();
}

void SingleInstance::handleMessage(const QByteArray &line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString name = object.value(QLatin1String("name")).toString();
    if (name == showPrimaryWindowName) {
        QStringList urls;
        for (const QJsonValue &value : object.value(QLatin1String("urls")).toArray()) {
            const QUrl url(value.toString(), QUrl::StrictMode);
            if (url.isValid() && url.scheme() == QLatin1String("murmela"))
                urls.append(url.toString());
        }
        QVariantMap userInfo {{QStringLiteral("urls"), urls}};
        const QString service = object.value(QLatin1String("service")).toString();
        if (!service.isEmpty() && service.size() <= kMaxServiceNameLength)
            userInfo.insert(QStringLiteral("service"), service);
        MurmelaLog::info(QStringLiteral("Single instance: second copy asked for the primary window"));
        NotificationCenter::shared().post(showPrimaryWindowName, userInfo);
    } else if (name == kQuitName) {
        MurmelaLog::info(QStringLiteral("Single instance: quit requested by a self-test"));
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

} // namespace murmela
