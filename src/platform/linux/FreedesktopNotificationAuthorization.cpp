#include "platform/linux/FreedesktopNotificationAuthorization.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace murmela {

FreedesktopNotificationAuthorization::FreedesktopNotificationAuthorization(QDBusConnection connection, Launcher launch)
    : m_connection(std::move(connection))
    , m_launch(std::move(launch))
{
    if (!m_launch) {
        m_launch = [](const QString &program, const QStringList &arguments) {
            const QString path = QStandardPaths::findExecutable(program);
            return !path.isEmpty() && QProcess::startDetached(path, arguments);
        };
    }
}

void FreedesktopNotificationAuthorization::requestStatus(std::function<void(Status)> done)
{
    if (!m_connection.isConnected()) {
        // Answered later all the same: callers never see their answer before they return.
        QTimer::singleShot(0, [done = std::move(done)] { done(Status::denied); });
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("GetServerInformation"));
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [done = std::move(done)](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            done(finished->isError() ? Status::denied : Status::authorized);
        });
}

QList<QStringList> FreedesktopNotificationAuthorization::settingsCommands()
{
    return {{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")}};
}

bool FreedesktopNotificationAuthorization::openSettings()
{
    for (const QStringList &command : settingsCommands()) {
        if (m_launch(command.first(), command.mid(1)))
            return true;
    }
    return false;
}

} // namespace murmela
