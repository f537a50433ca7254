#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "foundation/config/HotkeyBinding.h"
#include "platform/KeyEventSource.h"

namespace murmela {

// Fires actions for shortcuts that act on a single key-press (tap bindings), in every
// application. The key-down is never consumed, and nothing fires while one of this application's
// own text inputs has the focus. Main thread only; handlers run after the event has been handled.
class TapShortcutMonitor final : public QObject
{
    Q_OBJECT

public:
    struct Registration
    {
        QString id;
        HotkeyBinding binding;
        std::function<void()> handler;

        // Two registrations are the same when their ids are.
        bool operator==(const Registration &other) const { return id == other.id; }
    };

    explicit TapShortcutMonitor(KeyEventSource *source, QObject *parent = nullptr);
    ~TapShortcutMonitor() override;

    /// Replaces the current set; the earliest registration wins where several match.
    void start(const QList<Registration> &registrations);
    /// Removes every shortcut; nothing fires afterwards.
    void stop();

    const QList<Registration> &registrations() const { return m_registrations; }
    bool isActive() const { return m_holdsSource; }

    /// Whether one of this application's text inputs has the focus now. The default asks the
    /// focused object of the application whether it takes text input.
    void setOwnTextInputCheck(std::function<bool()> check);
    /// The default check, usable by anyone who wants the same answer.
    static bool ownTextInputHasFocus();

private:
    void handle(const KeyEvent &event);

    QPointer<KeyEventSource> m_source;
    QList<Registration> m_registrations;
    bool m_holdsSource = false;
    std::function<bool()> m_ownTextInputHasFocus;
};

} // namespace murmela
