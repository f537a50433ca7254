#pragma once

#include <memory>

#include <QDBusConnection>
#include <QStringList>

#include "platform/NotificationAuthorization.h"

namespace murmela {

// Authorised while org.freedesktop.Notifications answers GetServerInformation on the session bus,
// denied when nothing answers. The server is asked once, and again only when its name changes
// hands: windows that look often (the welcome window) cost it nothing. The settings are GNOME's
// or Plasma's notifications page.
class FreedesktopNotificationAuthorization final : public NotificationAuthorization
{
public:
    // The settings programs tried in order: the program, then its arguments.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    explicit FreedesktopNotificationAuthorization(
        QDBusConnection connection = QDBusConnection::sessionBus(), Launcher launch = {});
    ~FreedesktopNotificationAuthorization() override;

    void requestStatus(std::function<void(Status)> done) override;
    bool openSettings() override;

    // The settings programs offered, in the order they are tried.
    static QList<QStringList> settingsCommands();

private:
    struct Reading;

    QDBusConnection m_connection;
    Launcher m_launch;
    // Shared with the answers on their way, which may outlive this object.
    std::shared_ptr<Reading> m_reading;
};

} // namespace murmela
