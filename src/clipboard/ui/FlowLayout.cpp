/*
 * Places items in wrapped lines. `arrange` alone decides the line breaks, and both `sizeThatFits`
 * and `setGeometry` go through it, so for the same width the height reported matches the lines
 * placed.
 */
#include "clipboard/ui/FlowLayout.h"

#include <limits>

namespace murmela {

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
    // Placement and sizes use the full rectangle and subtract no margins, so they are kept at 0.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The base class does not delete the items a subclass stores.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<FlowLayout::Row> FlowLayout::arrange(std::optional<int> width) const
{
    // 64-bit sums cannot overflow next to the int maximum that stands for no width.
    const qint64 maxWidth = width.value_or(std::numeric_limits<int>::max());
    QList<Row> rows(1);
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize size = item->sizeHint();
        Row *row = &rows.last();
        // With width 100, spacing 6 and items 40, 40 and 20 wide, the third would start at 92 and
        // end at 112, so it opens a new line.
        qint64 used = 0;
        for (const auto &[placed, placedSize] : row->items)
            used += placedSize.width() + m_spacing;
        // An item that just reaches the width stays; a line never starts empty.
        if (!row->items.isEmpty() && used + size.width() > maxWidth) {
            rows.append(Row {});
            // The append may have moved the rows, so the pointer is taken again.
            row = &rows.last();
        }
        row->items.append({item, size});
        row->height = std::max(row->height, size.height());
    }
    return rows;
}

QSize FlowLayout::sizeThatFits(std::optional<int> width) const
{
    const QList<Row> rows = arrange(width);
    int height = m_spacing * int(rows.size() - 1);
    for (const Row &row : rows)
        height += row.height;
    return {width.value_or(0), height};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    int top = rect.y();
    for (const Row &row : arrange(rect.width())) {
        int x = rect.x();
        for (const auto &[item, size] : row.items) {
            item->setGeometry(QRect(QPoint(x, top), size));
            x += size.width() + m_spacing;
        }
        top += row.height + m_spacing;
    }
}

} // namespace murmela

#include "moc_FlowLayout.cpp"
