/*
 * Answers the desktop's notification calls by recording them, so that a test can see what a client
 * sent and act as its user. Clients reach it once registerOn() has exported the object and taken
 * the service name. An id is the notice's 1-based place in the received list, which lets press()
 * go from an index back to the id.
 */
#include "support/FakeNotificationService.h"

namespace murmela::test {

FakeNotificationService::FakeNotificationService(QStringList capabilities)
    : m_capabilities(std::move(capabilities))
{
}

bool FakeNotificationService::registerOn(QDBusConnection connection)
{
    return connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

QStringList FakeNotificationService::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationService::Notify(const QString &appName, uint replacesId, const QString &appIcon,
    const QString &summary, const QString &body, const QStringList &actions, const QVariantMap &hints,
    int expireTimeout)
{
    m_received.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    // Counted after the append, so the first notice gets 1; the protocol has no id 0.
    const uint id = uint(m_received.size());
    // Runs before the client has its reply, and so before it knows the id.
    if (m_listener)
        m_listener(m_received.constLast());
    return id;
}

void FakeNotificationService::CloseNotification(uint) { }

void FakeNotificationService::press(qsizetype index, const QString &key)
{
    // As desktops do: the press is told, then the notification goes.
    Q_EMIT ActionInvoked(uint(index + 1), key);
    // Reason 2 tells the client that the user dismissed it.
    Q_EMIT NotificationClosed(uint(index + 1), 2);
}

QString FakeNotificationService::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    ++m_serverInformationCalls;
    vendor = QStringLiteral("Murmela tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

} // namespace murmela::test
