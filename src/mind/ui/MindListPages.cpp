/*
 * Groups the rows of a long list into page widgets, whose layout remembers the heights it has
 * measured for each width until it is invalidated.
 */
#include "mind/ui/MindListPages.h"

#include <functional>

#include <QVBoxLayout>
#include <QWidget>

namespace murmela {

namespace {

constexpr qsizetype kKeptWidths = 8;

// Returns the stored height or measures and stores it. At eight widths the whole table is emptied,
// so a ninth leaves just itself.
int kept(QHash<int, int> &heights, int width, const std::function<int()> &measure)
{
    const auto found = heights.constFind(width);
    if (found != heights.constEnd())
        return *found;
    // A window dragged wider asks at many widths: only the last few are kept.
    if (heights.size() >= kKeptWidths)
        heights.clear();
    return *heights.insert(width, measure());
}

} // namespace

MindHeightKeepingBox::MindHeightKeepingBox(Direction direction, QWidget *parent)
    : QBoxLayout(direction, parent)
{
}

int MindHeightKeepingBox::heightForWidth(int width) const
{
    // The qualified call reaches the base measurement; an unqualified one would re-enter this
    // override without end.
    return kept(m_heights, width, [this, width] { return QBoxLayout::heightForWidth(width); });
}

int MindHeightKeepingBox::minimumHeightForWidth(int width) const
{
    return kept(m_minimumHeights, width, [this, width] { return QBoxLayout::minimumHeightForWidth(width); });
}

void MindHeightKeepingBox::invalidate()
{
    // Both tables go together, since a changed row can alter either height.
    m_heights.clear();
    m_minimumHeights.clear();
    QBoxLayout::invalidate();
}

QWidget *mindListPage(const QVBoxLayout *list)
{
    auto *page = new QWidget;
    auto *layout = new MindHeightKeepingBox(QBoxLayout::TopToBottom, page);
    // Without margins, the gap between two pages equals the gap between rows.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(list->spacing());
    return page;
}

// With `perPage` 3, seven rows make pages of 3, 3 and 1. A last widget already in `list` must have
// a layout, as its rows are counted there.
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
