#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace murmela::test {

// A real gnome-keyring-daemon serving the Secret Service on the bus that DBUS_SESSION_BUS_ADDRESS
// names (a private DBusSession), with its login keyring created and unlocked by a test password
// below $XDG_DATA_HOME (point that at a TempHome first). Stopped when destroyed.
class SecretServiceDaemon final
{
public:
    SecretServiceDaemon();
    ~SecretServiceDaemon();

    SecretServiceDaemon(const SecretServiceDaemon &) = delete;
    SecretServiceDaemon &operator=(const SecretServiceDaemon &) = delete;

    // True once org.freedesktop.secrets is owned on the bus.
    bool isValid() const { return m_error.isEmpty(); }
    // Why the daemon did not come up, when !isValid().
    QString errorString() const { return m_error; }

    // The number of items of the login keyring carrying `attributes` (via SearchItems).
    static int countItems(const QMap<QString, QString> &attributes);

private:
    QTemporaryDir m_controlDir;
    QProcess m_daemon;
    QString m_error;
};

} // namespace murmela::test
