#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "platform/DesktopShortcuts.h"
#include "platform/UserNotificationCenter.h"

namespace murmela {

class HotkeyHealthStore;

// Where the desktop binds no shortcuts for us but keeps keyboard shortcuts of its own (GNOME),
// one of those can run the toggle command. The notice, the main window and the shortcut
// settings offer it; it is made and removed only when the user presses for it. Main thread only.
class DesktopShortcutOffer final : public QObject
{
    Q_OBJECT

public:
    // What the last press came to.
    enum class Outcome { none, added, everyKeyTaken, notKept, removed, notRemoved };

    /// The process-wide offer, created on first use.
    static DesktopShortcutOffer &shared();

    /// `health` none: the process-wide store, whichever it is at each reading.
    explicit DesktopShortcutOffer(HotkeyHealthStore *health = nullptr, QObject *parent = nullptr);
    ~DesktopShortcutOffer() override;

    /// The desktop's shortcuts; none: nothing is offered.
    void setShortcuts(std::shared_ptr<DesktopShortcuts> shortcuts);

    /// Shown: the desktop's settings take a shortcut of ours, and either it binds none for us
    /// or one runs ours already (so that it can be removed).
    bool offered() const;
    /// The key of the desktop's shortcut that runs the toggle command; empty where none.
    QString boundKey() const { return m_boundKey; }
    Outcome lastOutcome() const { return m_outcome; }

    void add();
    void remove();

    /// A notice of `title` and `body` (fresh identifier, default sound) with the offer's button
    /// where it stands and nothing is bound yet. Its press adds the shortcut and tells, in a
    /// notice, what came of it.
    UserNotificationRequest notice(const QString &title, const QString &body);

    // What starts a dictation, as the texts tell it: the key held where the desktop binds it;
    // where it binds none, GNOME's shortcut made for the toggle command (its key), the HUD and
    // the command, each named once.

    /// The notice that the desktop binds no shortcuts: what works instead, with the button where
    /// GNOME's shortcut can be made and is not yet.
    UserNotificationRequest unavailableNotice();
    /// The body of that notice.
    QString unavailableBody() const;
    /// How to dictate, in a notice: `holdText` filled with `hotkey` where the desktop holds it;
    /// else what the desktop left (the key unbound, or no shortcuts at all) and what works.
    QString howToDictate(const QString &hotkey, const QString &holdText) const;
    /// What the key `key` of ours does not do here, for its settings; empty where it is bound.
    QString keyNote(const QString &key) const;

Q_SIGNALS:
    void changed();

private:
    void reread();

    HotkeyHealthStore &health() const;

    HotkeyHealthStore *m_health;
    std::shared_ptr<DesktopShortcuts> m_shortcuts;
    bool m_canAdd = false;
    QString m_boundKey;
    Outcome m_outcome = Outcome::none;
};

} // namespace murmela
