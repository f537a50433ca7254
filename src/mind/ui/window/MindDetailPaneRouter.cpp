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
    , m_home(new MindLibraryHomePane(model, callbacks, &m_state))
    , m_workspace(new MindNotebookWorkspacePane(model, callbacks, &m_state, layout))
{
    setObjectName(QStringLiteral("mind-detail-router"));
    addWidget(m_home);
    addWidget(m_workspace);
    connect(m_workspace->sourcesColumn(), &MindSourcesColumnPane::stateChanged, this, &MindDetailPaneRouter::refresh);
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
    return currentWidget() == m_workspace ? Pane::Workspace : Pane::LibraryHome;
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
    m_workspace->refresh(notebooks.at(*match));
    setCurrentWidget(m_workspace);
}

} // namespace murmela

#include "moc_MindDetailPaneRouter.cpp"
