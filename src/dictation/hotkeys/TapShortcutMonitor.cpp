#include "dictation/hotkeys/TapShortcutMonitor.h"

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
    if (m_source)
        connect(m_source, &KeyEventSource::keyEvent, this, &TapShortcutMonitor::handle);
}

TapShortcutMonitor::~TapShortcutMonitor()
{
    stop();
}

void TapShortcutMonitor::setOwnTextInputCheck(std::function<bool()> check)
{
    m_ownTextInputHasFocus
        = check ? std::move(check) : std::function<bool()>(&TapShortcutMonitor::ownTextInputHasFocus);
}

bool TapShortcutMonitor::ownTextInputHasFocus()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !QGuiApplication::focusWindow())
        return false;
    QObject *focused = QGuiApplication::focusObject();
    if (!focused)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focused, &query);
    return query.value(Qt::ImEnabled).toBool();
}

void TapShortcutMonitor::start(const QList<Registration> &registrations)
{
    stop();
    m_registrations = registrations;
    if (m_registrations.isEmpty() || !m_source)
        return;
    QList<DeclaredShortcut> declared;
    for (const Registration &registration : std::as_const(m_registrations))
        if (registration.binding.trigger == HotkeyTrigger::Tap)
            declared.append(declaredShortcutFor(registration.id, registration.binding));
    m_source->declareShortcuts(this, declared);
    m_holdsSource = true;
    m_source->acquire();
}

void TapShortcutMonitor::stop()
{
    ++m_generation;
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
        QMetaObject::invokeMethod(
            this,
            [this, handler = registration.handler, generation = m_generation] {
                if (generation == m_generation && handler)
                    handler();
            },
            Qt::QueuedConnection);
        return;
    }
}

} // namespace murmela
