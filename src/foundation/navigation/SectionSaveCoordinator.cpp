/*
 * Stores a section's draft state and signals a change only when the state or its message differs.
 */
#include "foundation/navigation/SectionSaveCoordinator.h"

namespace murmela {

void SectionSaveCoordinator::setDirtyState(const DirtyState &state)
{
    // The message is compared separately, so a new text alone still signals.
    if (m_dirtyState == state && m_dirtyState.message() == state.message())
        return;
    m_dirtyState = state;
    Q_EMIT dirtyStateChanged(m_dirtyState);
}

} // namespace murmela

#include "moc_SectionSaveCoordinator.cpp"
