/*
 * Turns key-downs from the key source into queued handler calls for the registered shortcuts.
 * start() stores the set, declares its tap bindings and takes one hold on the source;
 * m_holdsSource records that hold, so that a restart, stop() or the destructor gives it back once.
 * handle() picks the first match and posts its id, and the handler itself is looked up when the
 * event loop runs the post.
 */
#include "dictation/hotkeys/TapShortcutMonitor.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>

#include "dictation/hotkeys/DeclaredShortcuts.h"

namespace murmela {

TapShortcutMonitor::TapShortcutMonitor(KeyEventSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_ownTextInputHasFocus(&TapShortcutMonitor::ownTextInputHasFocus)
{
    // Connected once for the monitor's lifetime; m_holdsSource decides whether an event counts.
    if (m_source)
        connect(m_source, &KeyEventSource::keyEvent, this, &TapShortcutMonitor::handle);
}

TapShortcutMonitor::~TapShortcutMonitor()
{
    stop();
}

void TapShortcutMonitor::setOwnTextInputCheck(std::function<bool()> check)
{
    // An empty check falls back to the default, because handle() calls the stored function
    // untested and an empty std::function would throw.
    m_ownTextInputHasFocus
        = check ? std::move(check) : std::function<bool()>(&TapShortcutMonitor::ownTextInputHasFocus);
}

bool TapShortcutMonitor::ownTextInputHasFocus()
{
    // The cast fails under a plain QCoreApplication, which has no focus to ask about.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !QGuiApplication::focusWindow())
        return false;
    QObject *focused = QGuiApplication::focusObject();
    if (!focused)
        return false;
    // sendEvent is synchronous, so the answer is in the query on return; an object that sets none
    // leaves an invalid value, which reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focused, &query);
    return query.value(Qt::ImEnabled).toBool();
}

void TapShortcutMonitor::start(const QList<Registration> &registrations)
{
    // The keyboard keeps listening across a restart: closing it would lose a tap under way
    // and what the keyboard holds.
    const bool held = std::exchange(m_holdsSource, false);
    m_registrations = registrations;
    if (m_registrations.isEmpty() || !m_source) {
        if (held && m_source) {
            m_source->declareShortcuts(this, {});
            m_source->relinquish();
        }
        return;
    }
    QList<DeclaredShortcut> declared;
    for (const Registration &registration : std::as_const(m_registrations))
        if (registration.binding.trigger == HotkeyTrigger::Tap)
            declared.append(declaredShortcutFor(registration.id, registration.binding));
    m_source->declareShortcuts(this, declared);
    m_holdsSource = true;
    m_source->acquire();
    // The old hold goes only after the new one is taken, so a restart has no moment without a
    // hold.
    if (held)
        m_source->relinquish();
}

void TapShortcutMonitor::stop()
{
    m_registrations.clear();
    if (!m_source)
        return;
    if (m_holdsSource) {
        m_holdsSource = false;
        m_source->declareShortcuts(this, {});
        m_source->relinquish();
    }
}

void TapShortcutMonitor::handle(const KeyEvent &event)
{
    if (!m_holdsSource || event.type != KeyEvent::Type::KeyDown)
        return;
    if (m_ownTextInputHasFocus())
        return;
    for (const Registration &registration : std::as_const(m_registrations)) {
        if (!registration.binding.matchesTap(event))
            continue;
        // Looked up again when it runs: after stop() nothing fires, and a tap that came just
        // before a restart reaches the shortcut's new handler.
        QMetaObject::invokeMethod(
            this,
            [this, id = registration.id] {
                const auto found = std::find_if(m_registrations.cbegin(), m_registrations.cend(),
                    [&id](const Registration &current) { return current.id == id; });
                // A copy: the handler may replace the registrations.
                const std::function<void()> handler = found != m_registrations.cend() ? found->handler : nullptr;
                if (handler)
                    handler();
            },
            Qt::QueuedConnection);
        // Stops at the first match, so one key-down posts at most one handler even when two
        // bindings share the key.
        return;
    }
}

} // namespace murmela

#include "moc_TapShortcutMonitor.cpp"
