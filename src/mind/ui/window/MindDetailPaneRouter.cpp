/*
 * Chooses between two panes made on demand in one stack. refresh looks up the selected notebook in
 * the model's list, then refreshes and shows the workspace on a match or the library home
 * otherwise. Both panes share m_state by pointer, and each is announced by a signal before its
 * first refresh, so listeners can fit it out.
 */
#include "mind/ui/window/MindDetailPaneRouter.h"

#include <utility>

#include "mind/ui/library/MindLibraryHomePane.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

MindDetailPaneRouter::MindDetailPaneRouter(
    MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneLayoutPreferences *layout, QWidget *parent)
    : QStackedWidget(parent)
    , m_model(model)
    , m_callbacks(callbacks)
    , m_layout(layout)
{
    setObjectName(QStringLiteral("mind-detail-router"));
}

MindLibraryHomePane *MindDetailPaneRouter::libraryHome() const
{
    return m_home ? m_home : const_cast<MindDetailPaneRouter *>(this)->makeLibraryHome();
}

MindLibraryHomePane *MindDetailPaneRouter::makeLibraryHome()
{
    m_home = new MindLibraryHomePane(m_model, m_callbacks, &m_state);
    // First in the stack: an empty router shows it from now on.
    insertWidget(0, m_home);
    Q_EMIT libraryHomeMade(m_home);
    // A refresh passed over it while it waited: it shows now what that refresh would have.
    if (std::exchange(m_homeWaits, false))
        refresh();
    return m_home;
}

MindNotebookWorkspacePane *MindDetailPaneRouter::workspace() const
{
    return m_workspace ? m_workspace : const_cast<MindDetailPaneRouter *>(this)->makeWorkspace();
}

MindNotebookWorkspacePane *MindDetailPaneRouter::makeWorkspace()
{
    m_workspace = new MindNotebookWorkspacePane(m_model, m_callbacks, &m_state, m_layout);
    addWidget(m_workspace);
    connect(m_workspace->sourcesColumn(), &MindSourcesColumnPane::stateChanged, this, &MindDetailPaneRouter::refresh);
    Q_EMIT workspaceMade(m_workspace);
    return m_workspace;
}

std::optional<qsizetype> MindDetailPaneRouter::matchingNotebook(
    const std::optional<QString> &selectedID, const QList<MindClient::Notebook> &notebooks)
{
    if (!selectedID)
        return std::nullopt;
    for (qsizetype i = 0; i < notebooks.size(); ++i) {
        if (notebooks.at(i).id == *selectedID)
            return i;
    }
    return std::nullopt;
}

MindDetailPaneRouter::Pane MindDetailPaneRouter::currentPane() const
{
    // In an empty router both pointers are null and would compare equal, so the workspace is
    // tested first.
    return m_workspace && currentWidget() == m_workspace ? Pane::Workspace : Pane::LibraryHome;
}

void MindDetailPaneRouter::refresh()
{
    // The match is an index into this copy, so the same list must serve the lookup and the read
    // below.
    const QList<MindClient::Notebook> notebooks = m_model->notebooks();
    const auto match = matchingNotebook(m_model->selectedID(), notebooks);
    if (!match) {
        // Whatever the stack shows stays as it is; makeLibraryHome catches up later.
        if (!m_home && m_homeWaits)
            return;
        libraryHome()->refresh();
        setCurrentWidget(m_home);
        return;
    }
    MindNotebookWorkspacePane *pane = workspace();
    // Filled before it becomes current, so the previous notebook's content is not brought forward.
    pane->refresh(notebooks.at(*match));
    setCurrentWidget(pane);
}

} // namespace murmela

#include "moc_MindDetailPaneRouter.cpp"
