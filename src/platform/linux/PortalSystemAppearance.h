#pragma once

#include <QDBusConnection>
#include <QDBusVariant>

#include "platform/SystemAppearance.h"

class QDBusServiceWatcher;

namespace murmela {

// The desktop portal's "color-scheme" setting (org.freedesktop.appearance): read when the portal
// is there or appears, then followed through its SettingChanged signal. Without a portal the
// desktop counts as light.
class PortalSystemAppearance final : public SystemAppearance
{
    Q_OBJECT

public:
    explicit PortalSystemAppearance(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool prefersDark() const override { return m_prefersDark; }

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read();
    void readWithOldMethod();
    void adopt(const QVariant &value);
    void setPrefersDark(bool dark);

    QDBusConnection m_connection;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_prefersDark = false;
};

} // namespace murmela
