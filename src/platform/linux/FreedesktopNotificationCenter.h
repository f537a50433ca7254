#pragma once

#include <optional>

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>

#include "platform/UserNotificationCenter.h"

namespace murmela {

// Desktop notifications through org.freedesktop.Notifications on the session bus. The object
// lives on the thread that created it (the main thread); posts from other threads are queued to it.
// Where no notification service answers, each notification is logged and dropped.
class FreedesktopNotificationCenter final : public QObject, public UserNotificationCenter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreedesktopNotificationCenter)

public:
    explicit FreedesktopNotificationCenter(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void add(const UserNotificationRequest &request) override;

private:
    void enqueue(const UserNotificationRequest &request);
    void askCapabilities();
    void send(const UserNotificationRequest &request);

    QDBusConnection m_connection;
    // Asked once, before the first notification: it says whether the body is read as markup.
    std::optional<QStringList> m_capabilities;
    bool m_askingCapabilities = false;
    QList<UserNotificationRequest> m_waiting;
};

} // namespace murmela
