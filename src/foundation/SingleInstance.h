#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace murmela {

// One running copy per data folder. The first copy holds a lock on a file in the data folder,
// listens on its local socket and records the socket's path in the lock file; a later copy, with
// whatever runtime folder, hands its request to it
// ("murmela.showPrimaryWindow" with any murmela:// links and the "--service" entry it was started
// with) and quits. Only a lock the kernel has released says that no copy runs: a socket file left
// behind by a crash is then replaced, while a refused connection alone proves nothing.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // The name of the hand-over message, also posted on the NotificationCenter with the user-info
    // entry "urls" (a QStringList) and, when one was given, "service" (the word after "--service")
    // when a second copy sends it.
    static const QString showPrimaryWindowName;
    // Asked by a copy started with toggleDictationSwitch (a command the desktop's own shortcut
    // runs where it binds none for us); posted on the NotificationCenter with no user info.
    static const QString toggleDictationName;
    // Sent by a copy whose request is over kMaxMessageBytes in its place, so that the running copy
    // can tell the user; posted with the user-info entries "characters" (the links' text as given)
    // and "fitting" (about how many characters of such text one request holds), both qint64.
    static const QString tooLongName;
    static constexpr auto toggleDictationSwitch = "--toggle-dictation";
    // The longest message line either side accepts, newline included.
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    // What one message line asks for.
    struct Message
    {
        QString name;
        // Valid murmela:// links, fully encoded.
        QStringList urls;
        // Empty, or at most 32 characters.
        QString service;
        // Of tooLongName; 0 otherwise.
        qint64 characters = 0;
        qint64 fitting = 0;
    };

    // True when this process should go on (it now owns the socket, or a self-test took over);
    // false when this process must exit with exitStatus(): 0 once the running copy took the
    // request, 1 when it refused it or did not answer. Call once, on the main thread, after the
    // Qt application object exists.
    static bool activateExistingOrClaim();
    static bool activateExistingOrClaim(const QStringList &arguments);
    static int exitStatus();

    // The socket this user's copy listens on, in the runtime folder and derived from the data
    // folder, and the lock file in the data folder.
    static QString socketPath();
    static QString lockPath();

    // The message of one line; none when it is not a JSON object with a name.
    static std::optional<Message> decodeMessage(const QByteArray &line);

    // Stops listening, removes the socket and lets go of the lock (tests; the process end does the same).
    static void release();

private:
    SingleInstance(QLocalServer *server, int lockDescriptor);
    ~SingleInstance() override;
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void handleMessage(QLocalSocket *socket, const QByteArray &line);

    QLocalServer *m_server;
    int m_lock;
};

} // namespace murmela
