/*
 * Ties a controller's state to its registry entry, from construction onwards.
 */
#include "foundation/navigation/DraftController.h"

namespace murmela {

DraftController::DraftController(NavigationSection section, DirtyStateRegistry &registry, QObject *parent)
    : SectionSaveCoordinator(section, parent)
    , m_registry(&registry)
{
    // Runs before the subclass's own members exist, so registration may use only what the base
    // class has set up.
    m_registry->registerCoordinator(this);
}

void DraftController::changeState(const DirtyState &state)
{
    setDirtyState(state);
    // The registry reads the state back from this object, so it must be set first.
    m_registry->refresh(sectionId());
}

} // namespace murmela

#include "moc_DraftController.cpp"
