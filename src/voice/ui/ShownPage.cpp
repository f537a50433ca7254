#include "voice/ui/ShownPage.h"

#include <QVBoxLayout>

namespace murmela {

ShownPage::ShownPage(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void ShownPage::addPage(QWidget *page)
{
    m_pages.append(page);
    m_column->addWidget(page, 1);
    if (m_current < 0)
        m_current = 0;
    else
        page->hide();
}

void ShownPage::setCurrentIndex(int index)
{
    if (index == m_current || index < 0 || index >= m_pages.size())
        return;
    // The new page first: a hidden page that held the focus passes it on within the window.
    m_pages[index]->show();
    m_pages[m_current]->hide();
    m_current = index;
}

} // namespace murmela
