#pragma once

#include <QDBusConnection>
#include <QStringList>

#include "platform/NotificationAuthorization.h"

namespace murmela {

// Authorised while org.freedesktop.Notifications answers GetServerInformation on the session bus,
// denied when nothing answers. The settings are GNOME's or Plasma's notifications page.
class FreedesktopNotificationAuthorization final : public NotificationAuthorization
{
public:
    // The settings programs tried in order: the program, then its arguments.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    explicit FreedesktopNotificationAuthorization(
        QDBusConnection connection = QDBusConnection::sessionBus(), Launcher launch = {});

    void requestStatus(std::function<void(Status)> done) override;
    bool openSettings() override;

    // The settings programs offered, in the order they are tried.
    static QList<QStringList> settingsCommands();

private:
    QDBusConnection m_connection;
    Launcher m_launch;
};

} // namespace murmela
