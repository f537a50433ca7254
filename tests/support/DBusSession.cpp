/*
 * Runs a private dbus-daemon for a test and points this process's environment at it. The
 * constructor writes a configuration into a temporary folder, starts the daemon with it and waits
 * for the address the daemon prints. The address is stored last, so it stays empty after an early
 * return, and that is how a failed start is told from a complete one. Later connections use the
 * stored address rather than the environment, and their names are kept so that the destructor can
 * close them before it ends the daemon.
 */
#include "support/DBusSession.h"

#include <QDeadlineTimer>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include "support/ChildProcess.h"

namespace murmela::test {

namespace {

// The listen entry is a D-Bus address, where bytes such as a space or a tilde have to be escaped:
// /tmp/a b becomes /tmp/a%20b, with the slashes kept. The service folder is a plain path and goes
// in as it is.
QByteArray configFor(const QString &socketDir, const QString &serviceDir)
{
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:dir=")
        + socketDir.toUtf8().toPercentEncoding("/", "~")
        + QByteArrayLiteral("</listen>\n"
                            "  <auth>EXTERNAL</auth>\n"
                            "  <servicedir>")
        + serviceDir.toUtf8()
        + QByteArrayLiteral("</servicedir>\n"
                            "  <policy context=\"default\">\n"
                            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                            "    <allow eavesdrop=\"true\"/>\n"
                            "    <allow own=\"*\"/>\n"
                            "  </policy>\n"
                            "</busconfig>\n");
}

} // namespace

DBusSession::DBusSession()
{
    // Taken before the first early return, so the destructor restores the variable after a failed
    // start too. A variable that was not set stays nullopt and is unset again, not left empty.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("session.conf"));
    // Empty unless a test adds a service to it: nothing is activated by chance.
    if (!QDir(m_dir.path()).mkdir(QStringLiteral("services"))) {
        m_error = QStringLiteral("no folder for the bus's services");
        return;
    }
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configFor(m_dir.path(), serviceDir())) < 0) {
        m_error = config.errorString();
        return;
    }
    // Closing flushes QFile's buffer; the daemon, another process, would otherwise read an
    // incomplete file.
    config.close();

    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the direct child, so m_daemon's state and signals are the
    // bus's own.
    m_daemon.setArguments(
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    endWithTest(m_daemon);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000)) {
        m_error = m_daemon.errorString();
        return;
    }
    // The daemon prints its address as one line once it listens.
    QByteArray line;
    // One limit for the whole line, which may arrive in pieces; a daemon that ends early also
    // stops the loop.
    QDeadlineTimer deadline(10000);
    while (!line.contains('\n') && !deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        m_daemon.waitForReadyRead(int(deadline.remainingTime()));
        line += m_daemon.readAllStandardOutput();
    }
    const QByteArray address = line.trimmed();
    if (address.isEmpty()) {
        m_error = QString::fromUtf8(m_daemon.readAllStandardError());
        return;
    }
    m_address = QString::fromUtf8(address);
    // Processes started from here on inherit this bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

DBusSession::~DBusSession()
{
    for (const QString &name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    if (m_savedAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", *m_savedAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QString DBusSession::serviceDir() const
{
    return m_dir.filePath(QStringLiteral("services"));
}

bool DBusSession::addActivatableService(const QString &name, const QStringList &command)
{
    QStringList quoted;
    // Quoted so that a word with spaces stays one argument: {"/opt/a b", "-x"} becomes '/opt/a b'
    // '-x'.
    for (const QString &word : command)
        quoted.append(QLatin1Char('\'') + word + QLatin1Char('\''));
    QFile file(QDir(serviceDir()).filePath(name + QStringLiteral(".service")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Both values go in with one arg() call, so a %2 inside the name is not taken for a
    // placeholder.
    file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(name, quoted.join(u' ')).toUtf8());
    file.close();
    // Read before the call returns, whatever the daemon's watch on the folder does.
    const QDBusMessage reload = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("ReloadConfig"));
    // An error reply or no reply within ten seconds gives false, though the service file is
    // already written.
    return connect(QStringLiteral("service-adder")).call(reload, QDBus::Block, 10000).type()
        == QDBusMessage::ReplyMessage;
}

QDBusConnection DBusSession::connect(const QString &name)
{
    if (!m_connectionNames.contains(name))
        m_connectionNames.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}

} // namespace murmela::test
