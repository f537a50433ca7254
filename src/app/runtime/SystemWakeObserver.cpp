#include "app/runtime/SystemWakeObserver.h"

#include "base/MurmelaLog.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

QDBusConnection busAt(const QString &address, const QString &name)
{
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(address, name);
}

} // namespace

SystemWakeObserver::SystemWakeObserver(const QString &busAddress, QObject *parent)
    : QObject(parent)
    , m_bus(busAt(busAddress, QStringLiteral("murmela-logind-%1").arg(quintptr(this), 0, 16)))
    , m_connectionName(busAddress.isEmpty() ? QString() : m_bus.name())
{
    // The sender is logind's well-known name: on the system bus only logind may own it.
    m_listening = m_bus.isConnected()
        && DBusSignals::connect(m_bus, kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"),
            this, SLOT(prepareForSleep(bool)));
    if (!m_listening)
        MurmelaLog::info(QStringLiteral("Wake observer: logind is not reachable; no hotkey restart after sleep"));
}

SystemWakeObserver::~SystemWakeObserver()
{
    if (m_listening)
        m_bus.disconnect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void SystemWakeObserver::prepareForSleep(bool sleeping)
{
    // False: the system has woken.
    if (!sleeping)
        Q_EMIT woke();
}

} // namespace murmela

#include "moc_SystemWakeObserver.cpp"
