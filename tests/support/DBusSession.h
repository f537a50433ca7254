#pragma once

#include <optional>

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace murmela::test {

// A private D-Bus session bus for one test: starts its own dbus-daemon (no service activation but
// what the test adds, so nothing of the machine's desktop answers on it), points
// DBUS_SESSION_BUS_ADDRESS at it, and
// stops it and restores the variable when destroyed.
// QDBusConnection::sessionBus() binds once per process: code that uses it needs the session
// started before its first use and kept for the whole test program (initTestCase). Code that takes
// a connection can use connect() with a fresh session per test.
class DBusSession final
{
public:
    DBusSession();
    ~DBusSession();

    DBusSession(const DBusSession &) = delete;
    DBusSession &operator=(const DBusSession &) = delete;

    bool isValid() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // Why the daemon did not start, when !isValid().
    QString errorString() const { return m_error; }

    // Makes `name` activatable: the bus runs `command` (a program and its arguments) to start it.
    bool addActivatableService(const QString &name, const QStringList &command);

    // A connection of its own to this bus, under `name` (distinct names give distinct clients).
    QDBusConnection connect(const QString &name);

private:
    QString serviceDir() const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    std::optional<QByteArray> m_savedAddress;
    QStringList m_connectionNames;
};

} // namespace murmela::test
