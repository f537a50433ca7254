#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

namespace murmela {

class AudioInputDevices;

// What can change a permission reading while nobody asks: the accessibility switch (a property
// of org.a11y.Bus changed, or the bus came or went) and the audio inputs coming or going. The
// permission watch waits for these rather than asking again on a timer. Main thread.
class PermissionEvents final : public QObject
{
    Q_OBJECT

public:
    explicit PermissionEvents(const QDBusConnection &sessionBus, QObject *parent = nullptr);
    ~PermissionEvents() override;

    // Hears these inputs from now on (the audio platform is installed after the launch began);
    // null: none.
    void followAudioInputs(std::shared_ptr<AudioInputDevices> devices);

Q_SIGNALS:
    void mayHaveChanged();

private Q_SLOTS:
    void accessibilityPropertiesChanged();

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_owner;
    bool m_listening = false;
    std::shared_ptr<AudioInputDevices> m_devices;
    QMetaObject::Connection m_inputs;
};

} // namespace murmela
