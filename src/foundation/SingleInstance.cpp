#include "foundation/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QUrl>

#include "base/FileLock.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/MurmelaLog.h"

namespace murmela {

namespace {

const QString kQuitName = QStringLiteral("murmela.quit");
constexpr int kConnectTimeoutMs = 1000;
// How long a self-test waits for the running copy to finish quitting.
constexpr int kQuitWaitMs = 5000;
// How long a second copy keeps trying to reach a copy that holds the lock: it may be between
// taking the lock and listening, or its backlog may be full for a moment.
constexpr int kHandOverWaitMs = 5000;
constexpr int kRetryMs = 20;
// How long a second copy waits for the running copy's answer; it may be busy starting.
constexpr int kReplyWaitMs = 10000;
constexpr qsizetype kMaxServiceNameLength = 32;

SingleInstance *g_instance = nullptr;
int g_exitStatus = 0;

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

// Fully encoded, so that the running copy's strict parse reads the link exactly as it was given.
QStringList linksIn(const QStringList &arguments)
{
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i));
        if (url.isValid() && url.scheme() == QLatin1String("murmela"))
            links.append(url.toString(QUrl::FullyEncoded));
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

// What a request over the limit is sent as: the length of the text its links carry (their query
// values; a link without a query is text whole) and about how much of such text fits, from what
// one character of it takes in the request. The rest of a link ("murmela://self/ask?text=") is
// no text of the user's.
QByteArray tooLongMessage(const QByteArray &request, const QStringList &links)
{
    qint64 characters = 0;
    qint64 textBytes = 0;
    for (const QString &link : links) {
        const QByteArray encoded = link.toUtf8();
        const qsizetype query = encoded.indexOf('?');
        QByteArrayList values;
        if (query < 0) {
            values.append(encoded);
        } else {
            const QByteArray items = encoded.mid(query + 1).split('#').constFirst();
            for (const QByteArray &item : items.split('&'))
                values.append(item.mid(item.indexOf('=') + 1));
        }
        for (QByteArray value : values) {
            textBytes += value.size();
            characters += QUrl::fromPercentEncoding(value.replace('+', ' ')).size();
        }
    }
    const qint64 room = std::max<qint64>(0, SingleInstance::kMaxMessageBytes - (request.size() - textBytes));
    const qint64 fitting = textBytes > 0 ? characters * room / textBytes : 0;
    QJsonObject object {{QStringLiteral("name"), SingleInstance::tooLongName},
        {QStringLiteral("characters"), characters}, {QStringLiteral("fitting"), fitting}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray answer(const QString &refusal = {})
{
    QJsonObject object {{QStringLiteral("ok"), refusal.isEmpty()}};
    if (!refusal.isEmpty())
        object.insert(QStringLiteral("error"), refusal);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool sendAll(QLocalSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kConnectTimeoutMs))
            return false;
    }
    return true;
}

bool tryLock(int descriptor)
{
    return FileLock::lock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

// The socket the copy holding the lock listens on, as it wrote it into the lock file: a copy
// started with another runtime folder finds it there.
QString recordedSocket(int lock)
{
    char bytes[4096];
    const ssize_t count = ::pread(lock, bytes, sizeof bytes - 1, 0);
    if (count <= 0)
        return {};
    const QString path = QFile::decodeName(QByteArray(bytes, int(count)).trimmed());
    return QDir::isAbsolutePath(path) ? path : QString();
}

void recordSocket(int lock, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path) + '\n';
    if (::ftruncate(lock, 0) != 0 || ::pwrite(lock, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
        MurmelaLog::error(QStringLiteral("Single instance: the socket path was not recorded in the lock file"));
}

// The lock, once the copy that holds it has ended; false when it still holds it after `ms`.
bool waitForLock(int descriptor, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!tryLock(descriptor)) {
        if (clock.elapsed() >= ms)
            return false;
        // Before the event loop runs, at start: nothing else waits on this thread.
        QThread::msleep(kRetryMs);
    }
    return true;
}

// Sends the request to the running copy and reads its answer; the process's exit status.
int handOver(QLocalSocket &socket, const QStringList &arguments)
{
    const QStringList links = linksIn(arguments);
    QByteArray request = arguments.contains(QLatin1String(SingleInstance::toggleDictationSwitch))
        ? message(SingleInstance::toggleDictationName)
        : message(SingleInstance::showPrimaryWindowName, links, serviceIn(arguments));
    const bool tooLong = request.size() > SingleInstance::kMaxMessageBytes;
    if (tooLong) {
        MurmelaLog::error(QStringLiteral("Single instance: the request is too long to hand over (%1 bytes, at most %2)")
                              .arg(request.size())
                              .arg(SingleInstance::kMaxMessageBytes));
        // The running copy tells the user, who otherwise learns nothing of it.
        request = tooLongMessage(request, links);
    }
    if (!sendAll(socket, request)) {
        MurmelaLog::error(QStringLiteral("Single instance: the running copy did not take the request"));
        return 1;
    }
    while (!socket.canReadLine() && socket.waitForReadyRead(kReplyWaitMs)) { }
    const QJsonObject reply = QJsonDocument::fromJson(socket.readLine(SingleInstance::kMaxMessageBytes)).object();
    socket.disconnectFromServer();
    if (tooLong)
        return 1;
    if (reply.value(QLatin1String("ok")).toBool())
        return 0;
    const QString why = reply.value(QLatin1String("error")).toString();
    MurmelaLog::error(QStringLiteral("Single instance: the running copy refused the request (%1)")
                          .arg(why.isEmpty() ? QStringLiteral("no answer") : why.left(200)));
    return 1;
}

} // namespace

const QString SingleInstance::showPrimaryWindowName = QStringLiteral("murmela.showPrimaryWindow");
const QString SingleInstance::toggleDictationName = QStringLiteral("murmela.toggleDictation");
const QString SingleInstance::tooLongName = QStringLiteral("murmela.handOverTooLong");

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

QString SingleInstance::lockPath()
{
    // In the data folder itself: one home has one running copy whatever runtime folder or
    // environment each start has.
    return Paths::dataDir() + QStringLiteral("/instance.lock");
}

int SingleInstance::exitStatus()
{
    return g_exitStatus;
}

std::optional<SingleInstance::Message> SingleInstance::decodeMessage(const QByteArray &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Message decoded;
    decoded.name = object.value(QLatin1String("name")).toString();
    if (decoded.name.isEmpty())
        return std::nullopt;
    for (const QJsonValue &value : object.value(QLatin1String("urls")).toArray()) {
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("murmela"))
            decoded.urls.append(url.toString(QUrl::FullyEncoded));
    }
    const QString service = object.value(QLatin1String("service")).toString();
    if (service.size() <= kMaxServiceNameLength)
        decoded.service = service;
    decoded.characters = std::max<qint64>(0, object.value(QLatin1String("characters")).toInteger());
    decoded.fitting = std::max<qint64>(0, object.value(QLatin1String("fitting")).toInteger());
    return decoded;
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
    Paths::ensureDir(Paths::dataDir());
    const int lock = FileLock::open(lockPath(), true);
    if (lock < 0) {
        // Going on alone is better than not starting at all.
        MurmelaLog::error(QStringLiteral("Single instance: cannot open the lock file ") + lockPath());
        return true;
    }

    bool locked = tryLock(lock);
    QElapsedTimer clock;
    clock.start();
    while (!locked) {
        QLocalSocket socket;
        socket.connectToServer(path);
        bool connected = socket.waitForConnected(kConnectTimeoutMs);
        const QString recorded = connected ? QString() : recordedSocket(lock);
        if (!connected && !recorded.isEmpty() && recorded != path) {
            socket.connectToServer(recorded);
            connected = socket.waitForConnected(kConnectTimeoutMs);
        }
        if (connected) {
            const Peer peer = peerOf(socket);
            if (peer.known && peer.uid != getuid()) {
                ::close(lock);
                MurmelaLog::error(QStringLiteral("Single instance: socket owned by another user; not handing over"));
                return true;
            }
            const QString pid = peer.known ? QString::number(peer.pid) : QStringLiteral("?");
            if (!selfTest) {
                ::close(lock);
                MurmelaLog::info(
                    QStringLiteral("Murmela already running (pid=%1) — activating existing instance").arg(pid));
                g_exitStatus = handOver(socket, arguments);
                return false;
            }
            MurmelaLog::info(QStringLiteral("Self-test terminating existing Murmela (pid=%1)").arg(pid));
            // The running copy's end of the connection closes when it has quit.
            if (sendAll(socket, message(kQuitName)) && socket.state() == QLocalSocket::ConnectedState)
                socket.waitForDisconnected(kQuitWaitMs);
            locked = waitForLock(lock, kQuitWaitMs);
            if (!locked)
                MurmelaLog::error(QStringLiteral("Self-test: the running copy has not quit; taking its socket"));
            break;
        }
        // The lock's owner is alive but not listening yet, or its backlog is full: never a reason
        // to take its socket. Its lock is released the moment it ends.
        locked = tryLock(lock);
        if (!locked && clock.elapsed() >= kHandOverWaitMs) {
            ::close(lock);
            MurmelaLog::error(QStringLiteral("Single instance: a running copy holds the lock but does not answer"));
            g_exitStatus = 1;
            return false;
        }
        if (!locked)
            QThread::msleep(kRetryMs);
    }

    // No copy runs (or a self-test took over): what is left is the socket file of one that crashed.
    QLocalServer::removeServer(path);
    auto *server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        ::close(lock);
        MurmelaLog::error(QStringLiteral("Single instance: could not listen on ") + path);
        return true;
    }
    recordSocket(lock, path);
    g_instance = new SingleInstance(server, lock);
    return true;
}

void SingleInstance::release()
{
    if (!g_instance)
        return;
    g_instance->m_server->close();
    ::close(std::exchange(g_instance->m_lock, -1));
    g_instance->m_server->deleteLater();
    g_instance = nullptr;
}

SingleInstance::SingleInstance(QLocalServer *server, int lockDescriptor)
    : QObject(server)
    , m_server(server)
    , m_lock(lockDescriptor)
{
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    if (m_lock >= 0)
        ::close(m_lock);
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
        // One message per connection, of bounded size.
        socket->setReadBufferSize(kMaxMessageBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket *socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    if (socket->canReadLine()) {
        handleMessage(socket, socket->readLine().trimmed());
    } else if (socket->bytesAvailable() >= kMaxMessageBytes) {
        MurmelaLog::error(QStringLiteral("Single instance: refused a request over %1 bytes").arg(kMaxMessageBytes));
        socket->setProperty("answered", true);
        socket->write(answer(QStringLiteral("too long")));
        socket->disconnectFromServer();
    }
}

void SingleInstance::handleMessage(QLocalSocket *socket, const QByteArray &line)
{
    socket->setProperty("answered", true);
    const std::optional<Message> decoded = decodeMessage(line);
    if (decoded && decoded->name == showPrimaryWindowName) {
        QVariantMap userInfo {{QStringLiteral("urls"), decoded->urls}};
        if (!decoded->service.isEmpty())
            userInfo.insert(QStringLiteral("service"), decoded->service);
        MurmelaLog::info(QStringLiteral("Single instance: second copy asked for the primary window"));
        NotificationCenter::shared().post(showPrimaryWindowName, userInfo);
        socket->write(answer());
        socket->disconnectFromServer();
    } else if (decoded && decoded->name == toggleDictationName) {
        MurmelaLog::info(QStringLiteral("Single instance: second copy toggled the dictation"));
        NotificationCenter::shared().post(toggleDictationName, {});
        socket->write(answer());
        socket->disconnectFromServer();
    } else if (decoded && decoded->name == tooLongName) {
        MurmelaLog::info(QStringLiteral("Single instance: second copy had a request too long to hand over"));
        NotificationCenter::shared().post(tooLongName,
            {{QStringLiteral("characters"), decoded->characters}, {QStringLiteral("fitting"), decoded->fitting}});
        socket->write(answer());
        socket->disconnectFromServer();
    } else if (decoded && decoded->name == kQuitName) {
        // No answer: the connection closes when this process has quit, which the self-test waits for.
        MurmelaLog::info(QStringLiteral("Single instance: quit requested by a self-test"));
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    } else {
        MurmelaLog::error(QStringLiteral("Single instance: refused a request that is not one"));
        socket->write(answer(QStringLiteral("unknown request")));
        socket->disconnectFromServer();
    }
}

} // namespace murmela

#include "moc_SingleInstance.cpp"
