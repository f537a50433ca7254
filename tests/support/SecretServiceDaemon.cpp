/*
 * Brings up a keyring daemon in the constructor: it checks what the daemon needs, starts it, hands
 * it the password and polls the bus until the service name is taken. Each step that fails stores
 * its reason in m_error and returns, and an empty m_error is what counts as valid. The bus address
 * must be set before anything in the process uses the session bus, since Qt keeps that connection
 * once made.
 */
#include "support/SecretServiceDaemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QStandardPaths>

namespace murmela::test {

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QByteArray kPassword = "murmela-test-password";

} // namespace

SecretServiceDaemon::SecretServiceDaemon()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        m_error = QStringLiteral("gnome-keyring-daemon is not installed (package gnome-keyring)");
        return;
    }
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        m_error = QStringLiteral("no private session bus: start a DBusSession first");
        return;
    }
    if (!m_controlDir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the keyring control socket");
        return;
    }
    m_daemon.setProgram(QStringLiteral("gnome-keyring-daemon"));
    // --unlock reads the password from standard input and creates the login keyring with it.
    m_daemon.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
        QStringLiteral("--components=secrets"), QStringLiteral("--control-directory=") + m_controlDir.path()});
    // Keeps standard error apart, as its text becomes part of the error message below.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    m_daemon.write(kPassword);
    // The end of input tells the daemon that the password is complete.
    m_daemon.closeWriteChannel();

    // The daemon claims its name once the keyring is unlocked; poll the bus for it.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDeadlineTimer deadline(15000);
    // Also ends when the daemon exits, rather than sitting out the 15 s.
    while (!deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        if (bus.isConnected() && bus.interface()->isServiceRegistered(kSecrets).value())
            return;
        // Serves as the pause between polls, and notices an exit without an event loop.
        m_daemon.waitForFinished(50);
    }
    m_error = QStringLiteral("gnome-keyring-daemon did not claim org.freedesktop.secrets: ")
        + QString::fromUtf8(m_daemon.readAllStandardError()).trimmed();
}

// Asks first and kills after 5 s; the second wait collects the killed process before the QProcess
// member is destroyed.
SecretServiceDaemon::~SecretServiceDaemon()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

int SecretServiceDaemon::countItems(const QMap<QString, QString> &attributes)
{
    // The attribute map can be sent over D-Bus only once its type is registered, so this comes
    // before the call is built.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    QDBusMessage call = QDBusMessage::createMethodCall(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    // A failed call gives -1, so that it can be told from 0, no matching item.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    // The reply holds two lists, unlocked and locked items, and both count: two unlocked and one
    // locked give 3.
    int count = 0;
    for (const QVariant &list : reply.arguments())
        count += int(qdbus_cast<QList<QDBusObjectPath>>(list).size());
    return count;
}

} // namespace murmela::test
