#pragma once

#include <chrono>
#include <mutex>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace murmela::test {

// A stand-in for the panel's StatusNotifierWatcher: accepts item registrations and says a host
// is there. It answers from a thread of its own, since the tray code asks it with blocking calls
// from the main thread. Put it on a private bus (DBusSession) with registerOn().
class FakeStatusNotifierWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher() override;

    // Owns the watcher's service name and object path on `connection`, then answers from its thread.
    // Call once, from the thread that made it.
    bool registerOn(QDBusConnection connection);

    // Takes the watcher's name off the bus, or puts it back: a desktop without a tray, or with one.
    bool setPresent(bool present);

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // The item services registered so far (any thread).
    QStringList registeredItems() const;
    // Forgets the items registered so far, so that the next one counts as the first.
    void forgetItems();
    // When the first item registered, on the steady clock; zero before.
    std::chrono::steady_clock::time_point firstRegistration() const;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    mutable std::mutex m_mutex;
    QStringList m_items;
    std::chrono::steady_clock::time_point m_first {};
    QDBusConnection m_connection {QString()};
    QThread *m_home = nullptr;
    QThread m_thread;
};

} // namespace murmela::test
