#pragma once

#include <QDBusConnection>
#include <QDBusVariant>

#include "platform/MotionPreference.h"

class QDBusServiceWatcher;

namespace murmela {

// The desktop's "enable-animations" (org.gnome.desktop.interface) through the portal's
// Settings: false means reduce motion. Read when the portal is there or appears, then followed
// through SettingChanged. Without a portal, or without the setting, motion is allowed.
class PortalMotionPreference final : public MotionPreference
{
    Q_OBJECT

public:
    explicit PortalMotionPreference(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool reduceMotion() const override { return m_reduce; }

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);
    void adopt(const QVariant &value);

    QDBusConnection m_connection;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_reduce = false;
};

} // namespace murmela
