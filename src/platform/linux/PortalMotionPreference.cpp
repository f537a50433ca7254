/*
 * Keeps one flag, reduce motion, in step with a desktop setting served over D-Bus. The first read,
 * a read after the portal registers and the change signal all feed adopt(), which unwraps the
 * value, inverts it and emits only on a change. Reads are asynchronous, so the flag stays false
 * until the first usable answer comes through the event loop.
 */
#include "platform/linux/PortalMotionPreference.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "platform/linux/DesktopPortal.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kMotionGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kMotionKey = QStringLiteral("enable-animations");

} // namespace

PortalMotionPreference::PortalMotionPreference(QDBusConnection connection, QObject *parent)
    : MotionPreference(parent)
    , m_connection(std::move(connection))
{
    if (!m_connection.isConnected())
        return;
    // Subscribed before the first read, so that a change made while the read is under way is still
    // delivered.
    DBusSignals::connect(m_connection, DesktopPortal::service(), DesktopPortal::objectPath(), kSettings,
        QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    m_watcher = new QDBusServiceWatcher(
        DesktopPortal::service(), m_connection, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { read(QStringLiteral("ReadOne")); });
    read(QStringLiteral("ReadOne"));
}

void PortalMotionPreference::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == kMotionGroup && key == kMotionKey)
        adopt(value.variant());
}

void PortalMotionPreference::read(const QString &method)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(DesktopPortal::service(), DesktopPortal::objectPath(), kSettings, method);
    call << kMotionGroup << kMotionKey;
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // The method check ends the retry: ReadOne unknown leads to Read, and Read unknown leads
        // nowhere. After any other error the flag keeps its last value.
        if (!reply.isError())
            adopt(reply.value().variant());
        else if (reply.error().type() == QDBusError::UnknownMethod && method != QLatin1String("Read"))
            read(QStringLiteral("Read")); // portals before version 2 have only Read
    });
}

void PortalMotionPreference::adopt(const QVariant &value)
{
    QVariant plain = value;
    // Read wraps the value in one more variant.
    while (plain.metaType() == QMetaType::fromType<QDBusVariant>())
        plain = qvariant_cast<QDBusVariant>(plain).variant();
    // Checked by type because toBool() would also convert numbers and strings; a value of another
    // type leaves the flag alone.
    if (plain.metaType() != QMetaType::fromType<bool>())
        return;
    const bool reduce = !plain.toBool();
    if (reduce == m_reduce)
        return;
    // Stored before the signal, so that a slot calling reduceMotion() sees the new value.
    m_reduce = reduce;
    Q_EMIT reduceMotionChanged(reduce);
}

} // namespace murmela

#include "moc_PortalMotionPreference.cpp"
