#include "platform/KeyEventSource.h"

#include "base/MurmelaLog.h"

namespace murmela {

namespace {

// Shift, Control, Option, Command and fn in the stored form (caps lock is no key held).
constexpr quint64 kHeldModifiers = 0x20000 | 0x40000 | 0x80000 | 0x100000 | 0x800000;

// Main thread only, as the sources are.
QSet<const void *> &pausers()
{
    static QSet<const void *> owners;
    return owners;
}

QList<KeyEventSource *> &sources()
{
    static QList<KeyEventSource *> all;
    return all;
}

} // namespace

KeyEventSource::KeyEventSource(QObject *parent)
    : QObject(parent)
{
    sources().append(this);
    connect(this, &KeyEventSource::captureLost, this, &KeyEventSource::forgetHeld);
}

KeyEventSource::~KeyEventSource()
{
    sources().removeAll(this);
}

void KeyEventSource::pauseDelivery(const void *owner)
{
    if (pausers().isEmpty())
        MurmelaLog::info(QStringLiteral("Global shortcuts paused while a shortcut is recorded"));
    pausers().insert(owner);
}

void KeyEventSource::resumeDelivery(const void *owner)
{
    if (!pausers().remove(owner) || !pausers().isEmpty())
        return;
    for (KeyEventSource *source : sources()) {
        // The keyboard is asked too: the press of the chord just recorded may still be on its way.
        const HeldKeys held = source->isListening() ? source->heldKeys() : HeldKeys {};
        source->m_draining = source->holdsKeys() || (held.flags & kHeldModifiers) || !held.keyCodes.isEmpty();
        if (!source->m_draining)
            MurmelaLog::info(QStringLiteral("Global shortcuts act again"));
    }
}

bool KeyEventSource::deliveryPaused()
{
    return !pausers().isEmpty();
}

void KeyEventSource::deliver(const KeyEvent &event)
{
    track(event);
    if (deliveryPaused())
        return;
    if (m_draining) {
        m_draining = holdsKeys();
        if (!m_draining)
            MurmelaLog::info(QStringLiteral("Global shortcuts act again"));
        return;
    }
    Q_EMIT keyEvent(event);
}

void KeyEventSource::track(const KeyEvent &event)
{
    switch (event.type) {
    case KeyEvent::Type::KeyDown:
        m_down.insert(event.keyCode);
        break;
    case KeyEvent::Type::KeyUp:
        m_down.remove(event.keyCode);
        break;
    case KeyEvent::Type::FlagsChanged:
        m_flags = event.flags;
        break;
    }
}

bool KeyEventSource::holdsKeys() const
{
    return !m_down.isEmpty() || (m_flags & kHeldModifiers);
}

void KeyEventSource::forgetHeld()
{
    m_down.clear();
    m_flags = 0;
    m_draining = false;
}

bool KeyEventSource::acquire()
{
    ++m_users;
    return isListening() || open();
}

void KeyEventSource::relinquish()
{
    if (m_users == 0)
        return;
    // Closed even when capture was lost, so that what is left of it is released.
    if (--m_users == 0) {
        close();
        forgetHeld();
    }
}

bool KeyEventSource::reopen()
{
    if (m_users == 0)
        return false;
    if (isListening())
        return true;
    return open();
}

void KeyEventSource::setConsumedChords(const void *, const QList<ConsumedChord> &) { }

void KeyEventSource::declareShortcuts(const void *, const QList<DeclaredShortcut> &) { }

QList<DeclaredShortcut> KeyEventSource::unapprovedShortcuts() const
{
    return {};
}

} // namespace murmela

#include "moc_KeyEventSource.cpp"
