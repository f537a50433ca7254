#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVirtualObject>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

namespace murmela::test {

// A stand-in for the desktop portal's GlobalShortcuts interface: sessions, BindShortcuts answered
// by the choice the test made for the user, and Activated / Deactivated on the test's word. Put it
// on a private bus (DBusSession) with registerOn().
class FakeGlobalShortcutsPortal final : public QDBusVirtualObject
{
    Q_OBJECT

public:
    enum class UserChoice { ApproveAll, Decline };
    // Where the portal reads the shortcuts to bind: BindShortcuts' list (the newer portals), or
    // only CreateSession's `shortcuts` option, BindShortcuts answering the session's own list and
    // opening the shortcut settings (Plasma 5.27). ListShortcuts answers what the session holds.
    enum class Flavour { BindsAtBindShortcuts, BindsAtCreateSession };

    struct Bound
    {
        QString id;
        QString description;
        QString preferredTrigger;
    };

    explicit FakeGlobalShortcutsPortal(UserChoice choice = UserChoice::ApproveAll);

    bool registerOn(QDBusConnection connection);
    void setUserChoice(UserChoice choice) { m_choice = choice; }
    void setFlavour(Flavour flavour) { m_flavour = flavour; }
    // Shortcuts the desktop leaves unbound (their trigger is taken, say).
    void setUnbound(const QStringList &ids) { m_unbound = ids; }
    // A portal with no GlobalShortcuts backend (GNOME 43): the interface is absent.
    void setOffersGlobalShortcuts(bool offers) { m_offers = offers; }
    // CreateSession answers with an error.
    void setCreateSessionFails(bool fails) { m_createFails = fails; }
    // Keeps every Response from now on until releaseResponses() (a portal busy with its backend).
    void setHoldsResponses(bool holds) { m_holdsResponses = holds; }
    void releaseResponses();
    int heldResponses() const { return int(m_held.size()); }
    // The portal forgets the session without a word (a restarted backend replaced it): the calls
    // for it are answered "Invalid session", as xdg-desktop-portal answers them.
    void forgetSession() { m_session.clear(); }
    // Calls for a session the portal does not hold, and CreateSession refused because the
    // session's path is still taken.
    int invalidSessionCalls() const { return m_invalidSessionCalls; }
    int refusedCreates() const { return m_refusedCreates; }
    // How the desktop describes the trigger it bound for `id` (default: the preferred trigger).
    void setTriggerDescription(const QString &id, const QString &text) { m_descriptions.insert(id, text); }
    int versionQueries() const { return m_versionQueries; }
    int createCalls() const { return m_createCalls; }
    int bindCalls() const { return m_bindCalls; }
    int listCalls() const { return m_listCalls; }
    // Times the desktop's shortcut settings were opened for the user (Plasma's BindShortcuts).
    int settingsOpened() const { return m_settingsOpened; }
    // The session_handle_token of every CreateSession, in order.
    QStringList sessionTokens() const { return m_sessionTokens; }

    QString session() const { return m_session; }
    int sessionsCreated() const { return m_sessionsCreated; }
    int sessionsClosed() const { return m_sessionsClosed; }
    QList<Bound> bound() const { return m_bound; }

    void activate(const QString &id);
    void deactivate(const QString &id);
    // The desktop ends the session (the user revoked it, the portal restarted).
    void closeSession();
    // The user gives `id` the key `trigger` in the desktop's shortcut settings: ShortcutsChanged
    // for the session, with every shortcut it holds.
    void changeTrigger(const QString &id, const QString &trigger);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QString handlePath(const QDBusMessage &message, const QString &kind, const QString &token) const;
    void createSession(const QDBusMessage &message);
    void bindShortcuts(const QDBusMessage &message);
    void listShortcuts(const QDBusMessage &message);
    QList<std::pair<QString, QVariantMap>> approvedList() const;
    void respond(const QString &request, uint response, const QVariantMap &results);
    void bindList(const QDBusArgument &list);
    void sendShortcutSignal(const QString &name, const QString &id);

    UserChoice m_choice;
    Flavour m_flavour = Flavour::BindsAtBindShortcuts;
    QStringList m_unbound;
    bool m_offers = true;
    bool m_createFails = false;
    bool m_holdsResponses = false;
    struct HeldResponse
    {
        QString request;
        uint response;
        QVariantMap results;
    };
    QList<HeldResponse> m_held;
    int m_invalidSessionCalls = 0;
    int m_refusedCreates = 0;
    int m_versionQueries = 0;
    int m_createCalls = 0;
    int m_bindCalls = 0;
    int m_listCalls = 0;
    int m_settingsOpened = 0;
    QStringList m_sessionTokens;
    QDBusConnection m_connection {QString()};
    QString m_session;
    int m_sessionsCreated = 0;
    int m_sessionsClosed = 0;
    QList<Bound> m_bound;
    QHash<QString, QString> m_descriptions;
};

// Plasma's store of the keys its portal binds (KGlobalAccel): for the portal's component it
// answers a key for every shortcut the portal bound, and none for those the test says another
// client holds the key of (the portal lists them all the same). Put it on the portal's bus with
// registerOn().
class FakeKeyStore final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KGlobalAccel")

public:
    // One key sequence as the store marshals it: its Qt key codes.
    struct Sequence
    {
        QList<int> keys;
    };

    explicit FakeKeyStore(const FakeGlobalShortcutsPortal &portal);

    bool registerOn(QDBusConnection connection);
    void setTakenByAnother(const QStringList &ids) { m_taken = ids; }
    // Plasma 6's store: key sequences only, shortcut() unknown.
    void setAnswersSequencesOnly(bool only) { m_sequencesOnly = only; }
    int questions() const { return m_questions; }

public Q_SLOTS:
    // The keys (Qt's key codes) held for the action [component, action, ...]; none: not held.
    Q_SCRIPTABLE QList<int> shortcut(const QStringList &actionId);
    // The same as key sequences.
    Q_SCRIPTABLE QList<murmela::test::FakeKeyStore::Sequence> shortcutKeys(const QStringList &actionId);

private:
    QList<int> held(const QStringList &actionId);

    const FakeGlobalShortcutsPortal &m_portal;
    QStringList m_taken;
    bool m_sequencesOnly = false;
    int m_questions = 0;
};

QDBusArgument &operator<<(QDBusArgument &argument, const FakeKeyStore::Sequence &sequence);
const QDBusArgument &operator>>(const QDBusArgument &argument, FakeKeyStore::Sequence &sequence);

} // namespace murmela::test

Q_DECLARE_METATYPE(murmela::test::FakeKeyStore::Sequence)
