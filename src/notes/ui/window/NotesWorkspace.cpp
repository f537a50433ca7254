/*
 * Lays three given widgets side by side in a splitter: the constructor sets the width limits and
 * which column takes spare room, and the first show sets the starting widths.
 */
#include "notes/ui/window/NotesWorkspace.h"

#include <QHBoxLayout>
#include <QSplitter>

namespace murmela {

namespace {

QWidget *column(QWidget *content, const NotesWorkspace::Range &range)
{
    content->setMinimumWidth(range.minimum);
    content->setMaximumWidth(range.maximum);
    return content;
}

} // namespace

NotesWorkspace::NotesWorkspace(QWidget *sidebar, QWidget *listColumn, QWidget *detail, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notes.workspace"));
    setMinimumSize(kMinimumSize);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("notes.workspace.splitter"));
    // Otherwise a divider dragged past a column's minimum would fold that column away.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(column(sidebar, kSidebar));
    m_splitter->addWidget(column(listColumn, kList));
    m_splitter->addWidget(detail);
    // Only the detail stretches, so a resized window leaves the sidebar and list widths alone.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setStretchFactor(2, 1);
    layout->addWidget(m_splitter);
}

void NotesWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows keep the widths the user dragged.
    if (m_sized)
        return;
    // The ideal widths at first display; the detail takes what is left.
    m_sized = true;
    // At a width of 900 the detail gets 388 less both handles; the floor keeps a narrow splitter
    // from yielding a negative size.
    const int rest = std::max(0, m_splitter->width() - kSidebar.ideal - kList.ideal - 2 * m_splitter->handleWidth());
    m_splitter->setSizes({kSidebar.ideal, kList.ideal, rest});
}

} // namespace murmela

#include "moc_NotesWorkspace.cpp"
