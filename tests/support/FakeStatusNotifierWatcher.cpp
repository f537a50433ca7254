/*
 * Plays the StatusNotifierWatcher on a D-Bus connection from a thread of its own, so that items
 * can register while the test's thread is busy. registerOn() must come first, as it stores the
 * connection and home thread that setPresent() and the destructor use. The mutex guards the item
 * list and first time, which the worker writes and other threads read.
 */
#include "support/FakeStatusNotifierWatcher.h"

#include <QDBusMessage>

namespace murmela::test {

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher() = default;

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    if (m_thread.isRunning()) {
        // Back to the thread that made it, and off the bus, before it goes.
        QThread *home = m_home;
        // Qt lets an object be moved away only by the thread it lives in, so the worker does it,
        // and the blocking call finishes that before the thread is told to quit. Destroying this
        // object on the worker itself would deadlock.
        QMetaObject::invokeMethod(
            this, [this, home] { moveToThread(home); }, Qt::BlockingQueuedConnection);
        m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        m_connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    m_thread.quit();
    m_thread.wait();
}

bool FakeStatusNotifierWatcher::registerOn(QDBusConnection connection)
{
    m_connection = connection;
    m_home = thread();
    // The object goes on the bus before the name, so a client that sees the name can already call
    // it.
    const bool registered = connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                    | QDBusConnection::ExportAllProperties)
        && connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    // Calls are delivered in the object's thread from here on.
    m_thread.start();
    moveToThread(&m_thread);
    return registered;
}

bool FakeStatusNotifierWatcher::setPresent(bool present)
{
    const QString name = QStringLiteral("org.kde.StatusNotifierWatcher");
    return present ? m_connection.registerService(name) : m_connection.unregisterService(name);
}

QStringList FakeStatusNotifierWatcher::registeredItems() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}

void FakeStatusNotifierWatcher::forgetItems()
{
    // The first time stays as it was until the next registration finds the list empty and sets it
    // anew.
    std::lock_guard lock(m_mutex);
    m_items.clear();
}

std::chrono::steady_clock::time_point FakeStatusNotifierWatcher::firstRegistration() const
{
    std::lock_guard lock(m_mutex);
    return m_first;
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &service)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_items.isEmpty())
            m_first = std::chrono::steady_clock::now();
        if (!m_items.contains(service))
            m_items.append(service);
    }
    // Emitted with the mutex free, so a directly connected slot can call registeredItems(). A
    // repeated service is listed once but announced each time.
    Q_EMIT StatusNotifierItemRegistered(service);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString &)
{
    Q_EMIT StatusNotifierHostRegistered();
}

} // namespace murmela::test
