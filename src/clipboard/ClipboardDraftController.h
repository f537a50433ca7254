#pragma once

#include <QPointer>

#include "clipboard/ClipboardLibraryState.h"
#include "foundation/navigation/DraftController.h"

namespace murmela {

// Keeps the clipboard library's filter, sort order and selection across visits and launches.
// Never marked dirty: it saves on leaving and restores when the library comes on screen.
class ClipboardDraftController final : public DraftController
{
    Q_OBJECT

public:
    explicit ClipboardDraftController(
        DirtyStateRegistry &registry = DirtyStateRegistry::shared(), QObject *parent = nullptr);

    static ClipboardDraftController &shared();

    // The clipboard store saved on leaving and at quit; the clipboard subsystem installs it. An
    // installed store gets the stored view state at once, so that a quit before the library is
    // ever shown writes that state back rather than the store's initial one.
    void setLibrary(ClipboardLibraryState *library);

    // Applies the stored view state to `library`; called each time the library window appears,
    // before the window reloads the store.
    void restore(ClipboardLibraryState &library);
    // Stores the installed library's view state (nothing without one) and proceeds.
    NavigationPrepareResult prepareForNavigation() override;

    // Parses a stored filter id; anything unknown, application and collection filters included,
    // gives the all filter.
    static ClipboardSidebarFilter filter(const QString &persisted);

private:
    QPointer<ClipboardLibraryState> m_library;
};

} // namespace murmela
