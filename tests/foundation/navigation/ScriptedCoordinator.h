#pragma once

#include "foundation/navigation/SectionSaveCoordinator.h"

namespace murmela::test {

// A draft controller whose answer, and whose state after answering, the test chooses.
class ScriptedCoordinator final : public SectionSaveCoordinator
{
public:
    explicit ScriptedCoordinator(NavigationSection section)
        : SectionSaveCoordinator(section)
    {
    }

    NavigationPrepareResult prepareForNavigation() override
    {
        ++calls;
        setDirtyState(stateAfter);
        return answer;
    }

    NavigationPrepareResult answer = NavigationPrepareResult::proceed();
    DirtyState stateAfter = DirtyState::clean();
    int calls = 0;
};

} // namespace murmela::test
