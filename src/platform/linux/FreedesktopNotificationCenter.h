#pragma once

#include <optional>

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include "platform/UserNotificationCenter.h"

namespace murmela {

// Desktop notifications through org.freedesktop.Notifications on the session bus. The object
// lives on the thread that created it (the main thread); posts from other threads are queued to it.
// Where no notification service answers, each notification is logged and dropped. A request
// whose identifier was shown before replaces that notification (replaces_id) instead of adding one.
// Its buttons are sent where the server shows actions; a press runs the button's function.
class FreedesktopNotificationCenter final : public QObject, public UserNotificationCenter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreedesktopNotificationCenter)

public:
    explicit FreedesktopNotificationCenter(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void add(const UserNotificationRequest &request) override;

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &key);
    void onClosed(uint serverId);

private:
    void enqueue(const UserNotificationRequest &request);
    void askCapabilities();
    void send(const UserNotificationRequest &request);
    void remember(const QString &identifier, uint serverId);

    QDBusConnection m_connection;
    // Asked once, before the first notification: it says whether the body is read as markup.
    std::optional<QStringList> m_capabilities;
    bool m_askingCapabilities = false;
    QList<UserNotificationRequest> m_waiting;
    // The server's ids of the latest notifications by identifier, oldest first, a bounded few.
    QList<std::pair<QString, uint>> m_shown;
    // Requests held while a Notify of the same identifier waits for its id, in arrival order.
    QHash<QString, QList<UserNotificationRequest>> m_held;
    // The buttons of the notifications still shown that have some, oldest first, a bounded few.
    QList<std::pair<uint, QList<UserNotificationAction>>> m_actions;
};

} // namespace murmela
