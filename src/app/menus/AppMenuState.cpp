/*
 * Every change ends in bump(), which raises the revision before it emits changed(), so listeners
 * read the new values.
 */
#include "app/menus/AppMenuState.h"

namespace murmela {

AppMenuState::AppMenuState(QObject *parent)
    : QObject(parent)
{
}

void AppMenuState::setDictationActive(bool active)
{
    if (active == m_isDictationActive)
        return;
    m_isDictationActive = active;
    bump();
}

void AppMenuState::bump()
{
    ++m_revision;
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_AppMenuState.cpp"
