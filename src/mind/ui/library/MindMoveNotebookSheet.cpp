/*
 * Lists the folders a notebook can go to and hands the clicked one to a callback. The rows are
 * filled from one list of targets in its order, so a row's number finds its folder again. A click
 * locks the rows, and they open again only if the move did not start.
 */
#include "mind/ui/library/MindMoveNotebookSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/PlainLabel.h"
#include "mind/library/MindLibrary.h"
#include "mind/ui/MindUiText.h"

namespace murmela {

using mindui::text;

MindMoveNotebookSheet::MindMoveNotebookSheet(
    const QString &notebookTitle, const QList<MindClient::NotebookFolder> &folders, bool busy, QWidget *parent)
    : QDialog(parent)
    , m_rows(new QListWidget)
{
    setObjectName(QStringLiteral("mind-move-notebook-sheet"));
    setWindowTitle(text(u"mind.library.moveTitle"));
    setFixedWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    auto *heading = plainLabel(text(u"mind.library.moveTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(plainLabel(notebookTitle));
    auto *hint = plainLabel(text(u"mind.library.moveHint"));
    // Disabled just for the muted text colour; the label takes no input.
    hint->setEnabled(false);
    layout->addWidget(hint);
    m_rows->setObjectName(QStringLiteral("mindMoveRows"));
    m_rows->setMinimumHeight(180);
    m_rows->setMaximumHeight(280);
    const auto targets = MindLibrary::moveRows(folders, text(u"mind.library.folderAll"));
    for (const auto &row : targets)
        m_rows->addItem(row.label);
    m_rows->setEnabled(!busy);
    layout->addWidget(m_rows);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *cancel = new QPushButton(text(u"mind.library.cancel"));
    footer->addWidget(cancel);
    layout->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The handler keeps its own copy of `targets`, a local of the constructor. Sorting or
    // filtering the rows would break the match between row number and target.
    connect(m_rows, &QListWidget::itemClicked, this, [this, targets](QListWidgetItem *item) {
        const std::optional<QString> folderID = targets.at(m_rows->row(item)).folderID;
        // Disabled before the host hears of it: the move may end (and close the sheet) at once.
        m_rows->setEnabled(false);
        // Without a callback, or when it answers false, the rows open again. On true they stay
        // locked, so a second click cannot start another move.
        if (!m_onPick || !m_onPick(folderID))
            m_rows->setEnabled(true);
    });
}

} // namespace murmela

#include "moc_MindMoveNotebookSheet.cpp"
