#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "platform/KeyEvent.h"

namespace murmela {

// A chord whose key is kept from the focused application while its modifiers are held.
struct ConsumedChord
{
    quint16 keyCode = 0;
    quint64 modifiers = 0;

    bool operator==(const ConsumedChord &) const = default;
};

// A shortcut as a source that only hears declared shortcuts (the desktop portal) binds it: the
// events it stands for when the desktop reports it active and inactive again.
struct DeclaredShortcut
{
    QString id;
    QString description;
    KeyEvent press;
    KeyEvent release;

    bool operator==(const DeclaredShortcut &) const = default;
};

// What the keyboard holds right now.
struct HeldKeys
{
    quint64 flags = 0;
    QList<quint16> keyCodes;

    bool isDown(quint16 keyCode) const { return keyCodes.contains(keyCode); }
};

// The system-wide keyboard: key-downs, key-ups and modifier changes of every application, in the
// stored form (Mac key codes and modifier bits). Shared by every monitor: each holds it with
// acquire() and lets go with relinquish(); it listens while anyone holds it. Main thread only.
class KeyEventSource : public QObject
{
    Q_OBJECT

public:
    ~KeyEventSource() override;

    /// One more user; starts listening when not yet listening. True when listening afterwards.
    bool acquire();
    /// One user less; the last one stops listening.
    void relinquish();
    /// Listens again after capture was lost, for the users that still hold the source.
    bool reopen();

    /// While any owner holds delivery paused (a shortcut recorder listening), no key event of any
    /// source reaches the application; keys held when the last owner resumes stay unheard until
    /// they are let go, so that the chord just recorded never acts.
    static void pauseDelivery(const void *owner);
    static void resumeDelivery(const void *owner);
    static bool deliveryPaused();

    /// A short name for log lines.
    virtual QString name() const = 0;
    /// Whether key events arrive now.
    virtual bool isListening() const = 0;
    /// The modifiers and keys held right now (a source that cannot ask the keyboard answers what
    /// it last reported).
    virtual HeldKeys heldKeys() const = 0;
    /// Keeps the keys of `chords` from the focused application while their modifiers are held,
    /// replacing what `owner` asked before (an empty list ends it). Sources that cannot ignore it.
    virtual void setConsumedChords(const void *owner, const QList<ConsumedChord> &chords);
    /// Declares `owner`'s shortcuts, replacing its earlier ones. Sources that hear every key
    /// ignore it; sources that hear only declared shortcuts deliver nothing else.
    virtual void declareShortcuts(const void *owner, const QList<DeclaredShortcut> &shortcuts);
    /// Declared shortcuts that the desktop has not approved (yet); empty where nothing needs approval.
    virtual QList<DeclaredShortcut> unapprovedShortcuts() const;
    /// Whether the desktop binds no shortcuts at all for this source (no GlobalShortcuts portal);
    /// its change is told by approvalChanged().
    virtual bool offersNoShortcuts() const { return false; }
    /// Whether the desktop has said if it binds shortcuts (offersNoShortcuts() holds its answer);
    /// its change is told by approvalChanged(). Sources that ask nothing know at once.
    virtual bool knowsWhetherShortcutsAreOffered() const { return true; }
    /// How the desktop describes the key it bound for the declared shortcut `id` (it may differ
    /// from what was proposed: Plasma binds Ctrl without its side); empty where it tells nothing.
    virtual QString desktopTrigger(const QString &id) const
    {
        Q_UNUSED(id);
        return {};
    }
    /// Whether a declared shortcut of this key is not bound, because binding it would take the key
    /// from every other application (a desktop-wide grab of Escape, say): it is heard only where
    /// the source hears every key.
    virtual bool leavesToOtherApplications(const DeclaredShortcut &shortcut) const
    {
        Q_UNUSED(shortcut);
        return false;
    }
    /// Whether the desktop ends a held shortcut at the press of any other key, so that no key,
    /// the cancel key included, acts during a hold: only the pointer cancels one there.
    virtual bool endsHoldAtOtherKeys() const { return false; }
    /// Whether the desktop's service that delivers the keys has gone away and is waited for: its
    /// return is told by approvalChanged(), and asking before that is in vain.
    virtual bool awaitsDesktop() const { return false; }
    /// Whether that service is gone and the bus could not start it again: told by approvalChanged().
    virtual bool desktopCannotStart() const { return false; }
    /// Whether listening stopped for a moment and the source starts again by itself (its retry is
    /// due): a user that finds it so keeps holding it, so that the retry reopens it for that user.
    virtual bool listensAgainByItself() const { return false; }
    /// Whether the desktop has answered whether it binds the declared shortcut `id` (bound or
    /// not); sources that bind nothing answer at once.
    virtual bool hasAnswered(const QString &id) const
    {
        Q_UNUSED(id);
        return true;
    }
    /// Makes what the desktop holds for this source anew (the user asked for a repair): a source
    /// whose desktop keeps sessions opens a new one and binds again. Others do nothing.
    virtual void renew() { }

Q_SIGNALS:
    /// A key event of any application.
    void keyEvent(const murmela::KeyEvent &event);
    /// Listening stopped without being asked to; `reason` says why, for diagnostics.
    void captureLost(const QString &reason);
    /// unapprovedShortcuts() changed.
    void approvalChanged();

protected:
    explicit KeyEventSource(QObject *parent = nullptr);

    /// Emits keyEvent() unless delivery is paused or the keys held through a pause are not let go yet.
    void deliver(const murmela::KeyEvent &event);

    /// Starts listening; false when the keyboard cannot be reached.
    virtual bool open() = 0;
    /// Stops listening.
    virtual void close() = 0;

private:
    void track(const KeyEvent &event);
    bool holdsKeys() const;
    void forgetHeld();

    int m_users = 0;
    // What this source reported held: keys down and the modifiers of its last modifier change.
    QSet<quint16> m_down;
    quint64 m_flags = 0;
    // Set as a pause ends while keys are held; cleared by the event that lets go of the last one.
    bool m_draining = false;
};

} // namespace murmela
