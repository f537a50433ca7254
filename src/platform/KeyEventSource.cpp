#include "platform/KeyEventSource.h"

namespace murmela {

KeyEventSource::~KeyEventSource() = default;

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
    if (--m_users == 0)
        close();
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
