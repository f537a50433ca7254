#pragma once

#include <optional>

#include <QList>
#include <QStackedWidget>

#include "mind/records/NotebookRecords.h"
#include "mind/ui/MindPaneState.h"
#include "mind/window/MindDetailPaneCallbacks.h"

namespace murmela {

class MindLibraryHomePane;
class MindNotebookWorkspacePane;
class MindPaneLayoutPreferences;
class MindWindowModel;

// The detail side of the Mind window: the library home, or the workspace of the open notebook
// when the selected id is in the notebook list. Redrawn on every change of the model.
class MindDetailPaneRouter final : public QStackedWidget
{
    Q_OBJECT

public:
    enum class Pane { LibraryHome, Workspace };

    MindDetailPaneRouter(MindWindowModel *model, MindDetailPaneCallbacks callbacks, MindPaneLayoutPreferences *layout,
        QWidget *parent = nullptr);

    // The index of the first notebook whose id equals `selectedID` exactly; none shows the home.
    // Loading, busy, lock and offline play no part.
    static std::optional<qsizetype> matchingNotebook(
        const std::optional<QString> &selectedID, const QList<MindClient::Notebook> &notebooks);

    Pane currentPane() const;
    // The library home is made on first need too, or when the router shows it.
    MindLibraryHomePane *libraryHome() const;
    bool hasLibraryHome() const { return m_home != nullptr; }
    // Until the library home is made, a refresh that would show it leaves the router empty; the
    // home shows once it is made (on a later turn of a window's opening).
    void letLibraryHomeWait() { m_homeWaits = true; }
    // The workspace is made on first need (a notebook opened, or asked for here): the library
    // home a start shows does not wait for it.
    MindNotebookWorkspacePane *workspace() const;
    bool hasWorkspace() const { return m_workspace != nullptr; }
    MindPaneState &state() { return m_state; }
    void refresh();

Q_SIGNALS:
    // The library home or the workspace was just made, before it shows anything.
    void libraryHomeMade(MindLibraryHomePane *home);
    void workspaceMade(MindNotebookWorkspacePane *workspace);

private:
    MindLibraryHomePane *makeLibraryHome();
    MindNotebookWorkspacePane *makeWorkspace();

    MindWindowModel *m_model;
    MindDetailPaneCallbacks m_callbacks;
    MindPaneLayoutPreferences *m_layout;
    MindPaneState m_state;
    MindLibraryHomePane *m_home = nullptr;
    bool m_homeWaits = false;
    MindNotebookWorkspacePane *m_workspace = nullptr;
};

} // namespace murmela
