#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include "foundation/navigation/DirtyState.h"
#include "foundation/navigation/NavigationSection.h"
#include "foundation/navigation/SectionSaveCoordinator.h"

namespace murmela {

// The sections' draft controllers, held weakly (one per section), and the last known dirty state
// of each section. Consulted before navigation and observed by the navigation bar. Main thread.
class DirtyStateRegistry final : public QObject
{
    Q_OBJECT

public:
    explicit DirtyStateRegistry(QObject *parent = nullptr);

    static DirtyStateRegistry &shared();

    // Registers `coordinator` for its section, replacing an earlier one, and takes its state.
    void registerCoordinator(SectionSaveCoordinator *coordinator);
    // Follows the section's controller state; drops the entry when the controller is gone.
    void refresh(NavigationSection section);
    // The live controller's state, else the last known entry, else clean.
    DirtyState dirtyState(NavigationSection section) const;
    // Asks the section's live controller to save or refuse; proceed without one.
    NavigationPrepareResult prepareForNavigation(NavigationSection leaving);

    // The last known state per section.
    QHash<NavigationSection, DirtyState> states() const { return m_states; }
    // The live controller registered for `section`, or null.
    SectionSaveCoordinator *coordinator(NavigationSection section) const;

Q_SIGNALS:
    void statesChanged();

private:
    void setState(NavigationSection section, const DirtyState &state);
    void removeState(NavigationSection section);

    QHash<NavigationSection, DirtyState> m_states;
    QHash<NavigationSection, QPointer<SectionSaveCoordinator>> m_coordinators;
};

} // namespace murmela
