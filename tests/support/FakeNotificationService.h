#pragma once

#include <functional>

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace murmela::test {

// A stand-in for the desktop's notification daemon (org.freedesktop.Notifications) that records
// what it was sent. Put it on a private bus (DBusSession) with registerOn().
class FakeNotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification
    {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationService(QStringList capabilities = {QStringLiteral("body")});

    // Owns the service name and object path on `connection`; false when either is taken.
    bool registerOn(QDBusConnection connection);

    const QList<Notification> &received() const { return m_received; }
    // Called with each notice as it comes, after received() holds it.
    void setListener(std::function<void(const Notification &)> listener) { m_listener = std::move(listener); }
    // Times a client asked for the server's details.
    int serverInformationCalls() const { return m_serverInformationCalls; }
    // The user presses the button `key` of the notification at `index` of received().
    void press(qsizetype index, const QString &key);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &key);
    void NotificationClosed(uint id, uint reason);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    QStringList m_capabilities;
    QList<Notification> m_received;
    std::function<void(const Notification &)> m_listener;
    int m_serverInformationCalls = 0;
};

} // namespace murmela::test
