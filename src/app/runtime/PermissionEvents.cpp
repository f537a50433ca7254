/*
 * Merges three sources into one signal, mayHaveChanged: the accessibility bus changing owner, a
 * property changing on it, and the audio inputs changing. The signal carries no value, so a
 * listener has to read the permissions again.
 */
#include "app/runtime/PermissionEvents.h"

#include "platform/AudioInput.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

const QString kAccessibilityBus = QStringLiteral("org.a11y.Bus");
const QString kAccessibilityPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");

} // namespace

PermissionEvents::PermissionEvents(const QDBusConnection &sessionBus, QObject *parent)
    : QObject(parent)
    , m_bus(sessionBus)
    , m_owner(kAccessibilityBus, sessionBus, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this, &PermissionEvents::mayHaveChanged);
    // A match rule on the bus: nothing wakes us until the switch is thrown.
    m_listening = m_bus.isConnected()
        && DBusSignals::connect(m_bus, kAccessibilityBus, kAccessibilityPath, kProperties, kPropertiesChanged, this,
            SLOT(accessibilityPropertiesChanged()));
}

PermissionEvents::~PermissionEvents()
{
    // Undoes the match with the same arguments that made it, and only if it was made.
    if (m_listening)
        m_bus.disconnect(kAccessibilityBus, kAccessibilityPath, kProperties, kPropertiesChanged, this,
            SLOT(accessibilityPropertiesChanged()));
}

void PermissionEvents::followAudioInputs(std::shared_ptr<AudioInputDevices> devices)
{
    // Callers may pass the same devices repeatedly; returning here keeps one connection, so one
    // change is not announced twice.
    if (devices == m_devices)
        return;
    // The old connection goes before the pointer is replaced, since that may release the last hold
    // on the old devices.
    disconnect(m_inputs);
    m_devices = std::move(devices);
    if (m_devices)
        m_inputs = connect(m_devices.get(), &AudioInputDevices::inputsChanged, this, &PermissionEvents::mayHaveChanged);
}

void PermissionEvents::accessibilityPropertiesChanged()
{
    Q_EMIT mayHaveChanged();
}

} // namespace murmela

#include "moc_PermissionEvents.cpp"
