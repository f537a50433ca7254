#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QVariantMap>

namespace murmela::test {

// A stand-in for the desktop portal's RemoteDesktop interface: CreateSession, SelectDevices and
// Start answered by the choice the test made for the user, a fresh restore token ("token-1",
// "token-2", ...) with each agreement, and every NotifyKeyboardKeysym of a started session
// recorded. Put it on a private bus (DBusSession) with registerOn().
class FakeRemoteDesktopPortal final : public QDBusVirtualObject
{
    Q_OBJECT

public:
    enum class UserChoice { Agree, Decline };

    struct Key
    {
        quint32 keysym;
        bool pressed;
        bool operator==(const Key &) const = default;
    };

    // What the client asked for in its last SelectDevices.
    struct Selection
    {
        uint types = 0;
        uint persistMode = 0;
        std::optional<QString> restoreToken;
    };

    explicit FakeRemoteDesktopPortal(UserChoice choice = UserChoice::Agree);

    bool registerOn(QDBusConnection connection);

    int sessionsCreated() const { return m_sessionsCreated; }
    int sessionsStarted() const { return m_sessionsStarted; }
    Selection lastSelection() const { return m_selection; }
    QList<Key> keys() const { return m_keys; }
    int startCalls() const { return m_startCalls; }
    // Start's dialog goes unanswered until answerHeldStart(), which agrees.
    void setHoldsStart(bool holds) { m_holdsStart = holds; }
    void answerHeldStart();
    // The desktop ends the open session (the user revoked it): Closed on its path.
    void closeSession();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QString handlePath(const QDBusMessage &message, const QString &kind, const QString &token) const;
    QString answerLater(
        const QDBusMessage &message, const QVariantMap &options, uint response, const QVariantMap &results);
    // Answers an error when the call's first argument is not the open session.
    bool knownSession(const QDBusMessage &message);
    void createSession(const QDBusMessage &message);
    void selectDevices(const QDBusMessage &message);
    void start(const QDBusMessage &message);
    void notifyKeysym(const QDBusMessage &message);

    UserChoice m_choice;
    QDBusConnection m_connection {QString()};
    QString m_session;
    bool m_started = false;
    int m_sessionsCreated = 0;
    int m_sessionsStarted = 0;
    Selection m_selection;
    QList<Key> m_keys;
    int m_startCalls = 0;
    bool m_holdsStart = false;
    QString m_heldStart;
};

} // namespace murmela::test
