#include "mind/ui/window/MindDetailPaneRouter.h"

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
    , m_home(new MindLibraryHomePane(model, callbacks, &m_state))
{
    setObjectName(QStringLiteral("mind-detail-router"));
    addWidget(m_home);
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
    return m_workspace && currentWidget() == m_workspace ? Pane::Workspace : Pane::LibraryHome;
}

void MindDetailPaneRouter::refresh()
{
    const QList<MindClient::Notebook> notebooks = m_model->notebooks();
    const auto match = matchingNotebook(m_model->selectedID(), notebooks);
    if (!match) {
        m_home->refresh();
        setCurrentWidget(m_home);
        return;
    }
    MindNotebookWorkspacePane *pane = workspace();
    pane->refresh(notebooks.at(*match));
    setCurrentWidget(pane);
}

} // namespace murmela

#include "moc_MindDetailPaneRouter.cpp"
