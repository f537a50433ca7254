#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "mind/client/MindClient.h"

class QMenu;
class QWidget;

namespace murmela {

class MindLibraryGridModel;
class MindWindowModel;

// The menu of a notebook card and the sheets it opens: rename, move, analyse, delete, and a
// folder's theme picker. Runs its actions through the grid's model; the sheets open over `owner`.
class MindNotebookCardMenu final : public QObject
{
    Q_OBJECT

public:
    // Asks the user to confirm `text`; true goes on. The default is a question dialog.
    using Confirm = std::function<bool(QWidget *parent, const QString &text, const QString &action)>;

    MindNotebookCardMenu(QWidget *owner, MindWindowModel *window, MindLibraryGridModel *grid);

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // The card menu of `notebook` on the grid's current tab.
    QMenu *cardMenu(const MindClient::Notebook &notebook, QWidget *parent);
    // Opens the move sheet for `notebook`.
    void openMoveSheet(const MindClient::Notebook &notebook);
    void openRenameSheet(const MindClient::Notebook &notebook);
    // Opens the theme picker of `folder`; its tiles, Auto and Regenerate change the folder's theme.
    void openThemePicker(const MindClient::NotebookFolder &folder);

private:
    void confirmDelete(const MindClient::Notebook &notebook);
    void openAnalyze(const MindClient::Notebook &notebook);

    QWidget *m_owner;
    MindWindowModel *m_window;
    MindLibraryGridModel *m_grid;
    Confirm m_confirm;
};

} // namespace murmela
