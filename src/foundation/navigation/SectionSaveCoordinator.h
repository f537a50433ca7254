#pragma once

#include <QObject>

#include "foundation/navigation/DirtyState.h"
#include "foundation/navigation/NavigationSection.h"

namespace murmela {

// A section's draft controller: saves or refuses before the section is left. Controllers are
// QObjects so that the dirty-state registry can hold them weakly.
class SectionSaveCoordinator : public QObject
{
    Q_OBJECT

public:
    // The section guarded; fixed for the controller's life.
    NavigationSection sectionId() const { return m_sectionId; }
    // The controller's current state.
    DirtyState dirtyState() const { return m_dirtyState; }
    // Saves whatever must survive leaving the section and answers; the controller updates its
    // own dirty state before answering.
    virtual NavigationPrepareResult prepareForNavigation() = 0;

    // Sets the state without telling the registry; callers refresh the registry afterwards.
    void setDirtyState(const DirtyState &state);

Q_SIGNALS:
    void dirtyStateChanged(const murmela::DirtyState &state);

protected:
    explicit SectionSaveCoordinator(NavigationSection section, QObject *parent = nullptr)
        : QObject(parent)
        , m_sectionId(section)
    {
    }

private:
    const NavigationSection m_sectionId;
    DirtyState m_dirtyState;
};

} // namespace murmela
