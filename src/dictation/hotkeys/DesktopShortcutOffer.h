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
    // the command, each named once. Every text that names the dictation key reads it from here.

    /// What starts a dictation here.
    struct DictationKey
    {
        // The texts are chosen by this order.
        enum class Way {
            /// The desktop has not answered yet: the configured key, as the desktop may bind it.
            pending,
            /// Held: `key` is the key as the desktop bound it.
            held,
            /// The desktop did not bind `key` (another client holds it, say).
            unbound,
            /// The desktop's service behind the key went away; `key` does nothing until it is back.
            interrupted,
            /// The desktop binds no shortcuts; its own shortcut at `key` runs the toggle command.
            desktopShortcut,
            /// The desktop binds no shortcuts and none of its own runs the command.
            none,
        };
        Way way = Way::pending;
        QString key;

        /// Whether holding `key` starts a dictation as far as anyone knows.
        bool holds() const { return way == Way::pending || way == Way::held; }
    };
    /// What starts a dictation, `configured` being the dictation key the settings hold.
    DictationKey dictationKey(const QString &configured) const;
    /// The line "--check-perms" adds where holding the dictation key does not simply work:
    /// "shortcuts=<state> [key=<key>]: what the desktop left and what works"; empty where it holds.
    QString commandLineNote(const QString &configured) const;
    /// The tray's line on how to dictate, with `engine` named.
    QString trayLine(const QString &configured, const QString &engine) const;

    /// The notice that the desktop binds no shortcuts: what works instead, with the button where
    /// GNOME's shortcut can be made and is not yet.
    UserNotificationRequest unavailableNotice();
    /// The body of that notice.
    QString unavailableBody() const;
    /// How to dictate, in a notice: `holdText` filled with the dictation key (`configured` as the
    /// desktop bound it) where the desktop holds it; else what the desktop left (the key unbound,
    /// its service gone, or no shortcuts at all) and what works.
    QString howToDictate(const QString &configured, const QString &holdText) const;
    /// How to dictate, in a tip that comes with news of its own (welcome, accessibility on, a
    /// model ready): as howToDictate(), but empty where the desktop binds no shortcuts or left
    /// the dictation key unbound, which their own notices have said already.
    QString tipText(const QString &configured, const QString &holdText) const;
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
