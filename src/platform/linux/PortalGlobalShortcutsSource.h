#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <optional>
#include <QVariantMap>

#include "platform/KeyEventSource.h"

namespace murmela {

// Global shortcuts in a Wayland session, through the desktop portal's GlobalShortcuts interface:
// one session binds every declared shortcut with its description and preferred trigger (asked
// for with BindShortcuts only where ListShortcuts shows the desktop does not hold them already);
// Activated is delivered as the shortcut's press and Deactivated as its release. Shortcuts the
// user has not approved are listed by unapprovedShortcuts(). Nothing else of the keyboard is heard.
// A shortcut once bound stays bound while the session lives (a withdrawn one is only no longer
// delivered): binding again means a new session, which releases held keys and may ask the user,
// so it happens only when a shortcut is new or changed, and never while one is held. What the
// portal lists is confirmed where the desktop keeps its keys in a store (Plasma's KGlobalAccel):
// a shortcut it holds no key for, or that it cannot confirm, counts as unbound until the desktop
// delivers a press of it. A key other
// applications use on its own (Escape, a letter) is never bound: the grab is desktop-wide.
// A modifier bound alone is bound without its side and comes with every chord of that modifier
// (Ctrl+C): its press is delivered once it has been held for chordWindowMs (the portal says
// nothing of the other key), and one let go sooner is dropped as a chord's.
// Sessions are made one at a time: one asked for while another is on its way waits for it (and
// closes it). A call the portal refuses for the session (a restarted backend replaced it) makes
// a new session; only the desktop's answer leaves a shortcut unbound. A portal that is gone is
// started through the bus and waited for; one that comes back without global shortcuts after it
// served them (its backends still starting) is asked again, not taken at its word.
class PortalGlobalShortcutsSource final : public KeyEventSource
{
    Q_OBJECT

public:
    explicit PortalGlobalShortcutsSource(
        QDBusConnection connection = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~PortalGlobalShortcutsSource() override;

    QString name() const override { return QStringLiteral("portal"); }
    bool isListening() const override { return m_listening; }
    HeldKeys heldKeys() const override;
    void declareShortcuts(const void *owner, const QList<DeclaredShortcut> &shortcuts) override;
    QList<DeclaredShortcut> unapprovedShortcuts() const override;
    bool offersNoShortcuts() const override { return m_interfaceMissing; }
    bool knowsWhetherShortcutsAreOffered() const override { return m_interfaceMissing || m_interfaceConfirmed; }
    QString desktopTrigger(const QString &id) const override;
    bool leavesToOtherApplications(const DeclaredShortcut &shortcut) const override;
    // Plasma 5.27 sends Deactivated for a held shortcut at the press of any other key (Escape, a
    // letter, a bound F9 alike) and at the release of any of its keys.
    bool endsHoldAtOtherKeys() const override { return true; }
    bool awaitsDesktop() const override { return m_portalGone; }
    bool desktopCannotStart() const override { return m_startFailed; }
    bool listensAgainByItself() const override { return m_retry.isActive(); }
    bool hasAnswered(const QString &id) const override { return m_answered.contains(id); }
    void renew() override;
    /// Whether a retry after a failure is waiting its turn.
    bool isRetryPending() const { return m_retry.isActive(); }

    /// Asks the desktop's key store (Plasma's) once, blocking, whether it holds a key for our
    /// shortcut `id`; none where there is no store or it cannot tell. For a check from the command
    /// line, which makes no session.
    static std::optional<bool> keyStoreHolds(const QDBusConnection &bus, const QString &id);
    /// The trigger proposed to the desktop for a shortcut, in the XDG shortcuts notation.
    static QString preferredTrigger(const KeyEvent &press);
    /// How long a modifier bound alone must be held before its press counts.
    static constexpr int chordWindowMs = 250;
    void setChordWindowMs(int ms) { m_chordWindow.setInterval(ms); }

protected:
    bool open() override;
    void close() override;

private Q_SLOTS:
    void onSessionResponse(uint response, const QVariantMap &results);
    void onListResponse(uint response, const QVariantMap &results);
    void onBindResponse(uint response, const QVariantMap &results);
    // The portal's signals are taken as messages: on Qt 6.4 a slot of their typed arguments does
    // not connect (ShortcutsChanged's QDBusArgument never, the others before the bus has
    // marshalled anything).
    void onActivated(const QDBusMessage &message);
    void onDeactivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);
    void onSessionClosed(const QVariantMap &details);
    void onPortalOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);
    void onStartReply(QDBusPendingCallWatcher *finished);

private:
    QList<DeclaredShortcut> allDeclared() const;
    QList<DeclaredShortcut> wantedBound() const;
    std::optional<DeclaredShortcut> declared(const QString &id) const;
    static QList<std::pair<QString, QVariantMap>> portalList(const QList<DeclaredShortcut> &shortcuts);
    QString requestPath(const QString &token) const;
    QString newToken();
    void createSession();
    // Stops waiting for the answer to the CreateSession on its way.
    void dropSessionRequest();
    // Asks the bus to start the portal (it is activatable); its coming is heard as a new owner.
    void startPortal();
    // The portal answered what it offers with an error: only one that answers, and has never
    // bound shortcuts in this run, is taken at its word.
    void onOffersAnswer(const QDBusError &error);
    // A call for the session failed (the portal replaced it, say): a new session, not a refusal.
    void sessionFailed(const QString &what, const QDBusError &error);
    void list();
    void bind();
    void logBound() const;
    void rebind();
    // Ends the session; `tellPortal` false where the process that served it is gone.
    void closeSession(bool tellPortal = true);
    void lose(const QString &reason);
    void setApproved(const QHash<QString, QString> &triggers);
    void releaseActive();
    void pressPending();
    // Keeps of `listed` what the desktop's key store holds (all of it where there is no store).
    void confirm(const QHash<QString, QString> &listed);
    void askKeyStore(quint64 round, const QString &id, const QString &method);
    void settleConfirmation(quint64 round);

    enum class StoreAnswer { Held, NotHeld, Unknown, NoStore };

    QDBusConnection m_connection;
    QHash<const void *, QList<DeclaredShortcut>> m_declared;
    // The shortcuts the desktop bound, with its description of each one's trigger.
    QHash<QString, QString> m_triggers;
    // The shortcuts the desktop has answered for, bound or not: one still on its way is not unbound.
    QSet<QString> m_answered;
    QSet<QString> m_active;
    // What the portal last listed as bound, and the store's answers for the current round.
    QHash<QString, QString> m_listed;
    QHash<QString, StoreAnswer> m_storeAnswers;
    int m_storeQuestions = 0;
    quint64 m_confirmRound = 0;
    // Shortcuts the desktop delivered a press of in this session.
    QSet<QString> m_heard;
    // A modifier bound alone that is down but not yet delivered, and its wait.
    QString m_pending;
    QTimer m_chordWindow;
    // What the session has been asked to bind, by id.
    QList<DeclaredShortcut> m_sessionShortcuts;
    QString m_session;
    QString m_sessionRequest;
    QString m_listRequest;
    QString m_bindRequest;
    bool m_listening = false;
    bool m_creating = false;
    // The CreateSession on its way is for a session ended since: closed as soon as it is known.
    bool m_staleCreate = false;
    // Counts the sessions ended: an answer to a call made before the last end is dropped.
    quint64 m_epoch = 0;
    // Counts the times what the portal offers was to be asked afresh (a new owner, a Repair).
    quint64 m_asking = 0;
    quint64 m_creation = 0;
    bool m_rebindAfterRelease = false;
    bool m_interfaceConfirmed = false;
    bool m_interfaceMissing = false;
    // The portal's name lost its owner, or a new owner is not serving yet: nothing is asked until
    // it has one that answers.
    bool m_portalGone = false;
    // The portal has served global shortcuts in this run: an answer without them is from one
    // still coming up, not the desktop's.
    bool m_servedBefore = false;
    // A start of the portal through the bus is on its way, or it failed (told once).
    bool m_starting = false;
    bool m_startFailed = false;
    int m_failures = 0;
    QString m_lastLoss;
    QTimer m_retry;
    int m_tokens = 0;
    QTimer m_rebind;
    // The portal and the desktop's backends behind it: a new owner knows none of our sessions, and a
    // desktop that answered it binds no shortcuts is asked again only then.
    QDBusServiceWatcher m_portalOwner;
};

} // namespace murmela
