#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace murmela {

// One running copy per user and data folder. The first copy listens on a local socket; a later
// copy hands its request to it ("murmela.showPrimaryWindow" with any murmela:// links and the
// "--service" entry it was started with) and quits. A socket file left behind by a crash is recognised and replaced.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // The name of the hand-over message, also posted on the NotificationCenter with the user-info
    // entry "urls" (a QStringList) and, when one was given, "service" (the word after "--service")
    // when a second copy sends it.
    static const QString showPrimaryWindowName;

    // True when this process should go on (it now owns the socket, or a self-test took over);
    // false when a running copy was asked to show itself and this process must exit with 0.
    // Call once, on the main thread, after the Qt application object exists.
    static bool activateExistingOrClaim();
    static bool activateExistingOrClaim(const QStringList &arguments);

    // The socket this user's copy listens on, derived from the data folder.
    static QString socketPath();

    // Stops listening and removes the socket (tests; the process end does the same).
    static void release();

private:
    explicit SingleInstance(QLocalServer *server);
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void handleMessage(const QByteArray &line);

    QLocalServer *m_server;
};

} // namespace murmela
