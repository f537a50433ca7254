#pragma once

#include <QDBusConnection>
#include <QDBusVariant>

#include "platform/SystemAppearance.h"

class QDBusServiceWatcher;

namespace murmela {

// The desktop portal's "color-scheme" setting (org.freedesktop.appearance): read when the portal
// is there or appears, then followed through its SettingChanged signal. Without a portal the
// desktop counts as light. Its "accent-color" is read and followed the same way.
class PortalSystemAppearance final : public SystemAppearance
{
    Q_OBJECT

public:
    explicit PortalSystemAppearance(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool prefersDark() const override { return m_prefersDark; }
    std::optional<DesktopColor> accentColor() const override { return m_accent; }

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read();
    void readWithOldMethod();
    void adopt(const QVariant &value);
    void adoptAccent(const QVariant &value);
    void setPrefersDark(bool dark);

    QDBusConnection m_connection;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_prefersDark = false;
    std::optional<DesktopColor> m_accent;
};

} // namespace murmela
