#include "app/shell/SettingsHostView.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/ui/ApplicationTheme.h"

namespace murmela {

SettingsHostView::SettingsHostView(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list->setFixedWidth(180);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(Grid::small / 2);
    // Rows with room around their titles, the selected one a rounded mark in the accent.
    m_list->setStyleSheet(QStringLiteral("QListWidget { padding: %1px; }"
                                         "QListWidget::item { padding: %2px %3px; border-radius: 6px; }"
                                         "QListWidget::item:selected { background: palette(highlight);"
                                         " color: palette(highlighted-text); }")
                              .arg(Grid::spacing)
                              .arg(Grid::small)
                              .arg(Grid::spacing));
    layout->addWidget(m_list);
    layout->addWidget(m_stack, 1);
    connect(m_list, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
}

void SettingsHostView::addSection(const QString &title, QWidget *section)
{
    // Long sections scroll inside their pane; the list stays where it is.
    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // At its own height from the top, however tall the pane.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // The page gives every section the same inset; one that scrolls itself insets its own content.
    const bool scrollsItself = section->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    const int inset = scrollsItself ? 0 : Grid::page;
    layout->setContentsMargins(inset, inset, inset, inset);
    if (!scrollsItself && section->layout())
        section->layout()->setContentsMargins(0, 0, 0, 0);
    // A section that scrolls itself, or asks to grow, takes the whole pane instead of its small
    // preferred height.
    if (scrollsItself || (section->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)) {
        layout->addWidget(section, 1);
    } else {
        layout->addWidget(section);
        layout->addStretch(1);
    }
    scroll->setWidget(page);
    m_stack->addWidget(scroll);
    m_list->addItem(title);
    if (m_list->count() == 1)
        m_list->setCurrentRow(0);
}

int SettingsHostView::sectionCount() const
{
    return m_list->count();
}

void SettingsHostView::showSection(int index)
{
    if (index >= 0 && index < m_list->count())
        m_list->setCurrentRow(index);
}

int SettingsHostView::currentSection() const
{
    return m_list->currentRow();
}

QString SettingsHostView::sectionTitle(int index) const
{
    const QListWidgetItem *item = m_list->item(index);
    return item ? item->text() : QString();
}

QWidget *SettingsHostView::section(int index) const
{
    const auto *scroll = qobject_cast<QScrollArea *>(m_stack->widget(index));
    if (!scroll || !scroll->widget() || !scroll->widget()->layout())
        return nullptr;
    return scroll->widget()->layout()->itemAt(0)->widget();
}

} // namespace murmela

#include "moc_SettingsHostView.cpp"
