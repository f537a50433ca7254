/*
 * Keeps two tables by section: weak pointers to the controllers and a copy of their last known
 * states. Controllers register once and then call refresh, which reads their state back into the
 * copy. Changes to the copy go through setState and removeState, which emit statesChanged only
 * when an entry really changes.
 */
#include "foundation/navigation/DirtyStateRegistry.h"

namespace murmela {

DirtyStateRegistry::DirtyStateRegistry(QObject *parent)
    : QObject(parent)
{
}

DirtyStateRegistry &DirtyStateRegistry::shared()
{
    static DirtyStateRegistry instance;
    return instance;
}

void DirtyStateRegistry::registerCoordinator(SectionSaveCoordinator *coordinator)
{
    if (!coordinator)
        return;
    const NavigationSection section = coordinator->sectionId();
    // The QPointer becomes null when the controller is destroyed, but its key stays in the table.
    m_coordinators.insert(section, QPointer<SectionSaveCoordinator>(coordinator));
    setState(section, coordinator->dirtyState());
}

void DirtyStateRegistry::refresh(NavigationSection section)
{
    if (SectionSaveCoordinator *live = coordinator(section))
        setState(section, live->dirtyState());
    else
        removeState(section);
}

DirtyState DirtyStateRegistry::dirtyState(NavigationSection section) const
{
    // The live state wins over the copy, which may lag until the next refresh.
    if (SectionSaveCoordinator *live = coordinator(section))
        return live->dirtyState();
    return m_states.value(section, DirtyState::clean());
}

NavigationPrepareResult DirtyStateRegistry::prepareForNavigation(NavigationSection leaving)
{
    SectionSaveCoordinator *live = coordinator(leaving);
    if (!live)
        return NavigationPrepareResult::proceed();
    // This call may destroy the controller, so `live` must not be used after it.
    const NavigationPrepareResult result = live->prepareForNavigation();
    // The controller may have gone during its own save; its section then reads as clean.
    if (SectionSaveCoordinator *still = coordinator(leaving))
        setState(leaving, still->dirtyState());
    else
        removeState(leaving);
    return result;
}

SectionSaveCoordinator *DirtyStateRegistry::coordinator(NavigationSection section) const
{
    const auto it = m_coordinators.constFind(section);
    // An unregistered section and a destroyed controller both give null.
    return it == m_coordinators.constEnd() ? nullptr : it->data();
}

void DirtyStateRegistry::setState(NavigationSection section, const DirtyState &state)
{
    const auto it = m_states.constFind(section);
    // DirtyState's == compares messages for SaveFailed only, so the message is checked separately.
    // A section's first entry is stored and signalled even when it is clean.
    if (it != m_states.constEnd() && *it == state && it->message() == state.message())
        return;
    m_states.insert(section, state);
    Q_EMIT statesChanged();
}

void DirtyStateRegistry::removeState(NavigationSection section)
{
    if (m_states.remove(section) > 0)
        Q_EMIT statesChanged();
}

} // namespace murmela

#include "moc_DirtyStateRegistry.cpp"
