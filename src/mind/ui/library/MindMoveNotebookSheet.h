#pragma once

#include <functional>
#include <optional>

#include <QDialog>

#include "mind/client/MindClient.h"

class QListWidget;

namespace murmela {

// The sheet that moves one notebook into a folder: the notebook's title over the folders it may go
// to, "all" (out of any folder) first. A pick is handed to the host, which closes the sheet once
// the move is done; Cancel closes it at once.
class MindMoveNotebookSheet final : public QDialog
{
    Q_OBJECT

public:
    // Says whether the move started; one that did not (the window is busy) leaves the rows to choose
    // again.
    using OnPick = std::function<bool(std::optional<QString> folderID)>;

    MindMoveNotebookSheet(const QString &notebookTitle, const QList<MindClient::NotebookFolder> &folders, bool busy,
        QWidget *parent = nullptr);

    void setOnPick(OnPick onPick) { m_onPick = std::move(onPick); }

private:
    QListWidget *m_rows;
    OnPick m_onPick;
};

} // namespace murmela
