#pragma once

#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/navigation/SectionSaveCoordinator.h"

namespace murmela {

// A draft controller that registers itself with a dirty-state registry when it is created and
// keeps the registry's entry in step with each change of its state.
class DraftController : public SectionSaveCoordinator
{
    Q_OBJECT

public:
    // Sets the state and refreshes the registry's entry for the section.
    void changeState(const DirtyState &state);

protected:
    DraftController(NavigationSection section, DirtyStateRegistry &registry, QObject *parent = nullptr);

    DirtyStateRegistry &registry() const { return *m_registry; }

private:
    DirtyStateRegistry *m_registry;
};

} // namespace murmela
