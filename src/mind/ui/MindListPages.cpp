#include "mind/ui/MindListPages.h"

#include <QVBoxLayout>
#include <QWidget>

namespace murmela {

QWidget *mindListPage(const QVBoxLayout *list)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(list->spacing());
    return page;
}

void mindAppendToListPage(QVBoxLayout *list, QWidget *row, int perPage)
{
    const int pages = list->count();
    QWidget *page = pages ? list->itemAt(pages - 1)->widget() : nullptr;
    if (!page || page->layout()->count() >= perPage) {
        page = mindListPage(list);
        list->addWidget(page);
    }
    page->layout()->addWidget(row);
}

} // namespace murmela
