/*
 * Places its widgets in rows of equal cells and reports the height those rows need at a given
 * width. columnsFor() decides the columns for both the height and the placing, so the two agree.
 * Cells are placed again when a widget is added or the size changes.
 */
#include "voice/ui/FlowActions.h"

#include <algorithm>

namespace murmela {

FlowActions::FlowActions(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowActions::addWidget(QWidget *widget)
{
    widget->setParent(this);
    m_widgets.append(widget);
    place();
    updateGeometry();
}

int FlowActions::columnsFor(int width)
{
    // n columns need n * 120 + (n - 1) * 8, hence the one extra spacing: 376 gives 384 / 128 = 3,
    // 375 gives 2.
    return std::max(1, (width + kSpacing) / (kMinColumn + kSpacing));
}

int FlowActions::rowHeight() const
{
    int height = 0;
    for (const QWidget *widget : m_widgets)
        height = std::max(height, widget->sizeHint().height());
    return height;
}

int FlowActions::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Rounded up: 9 widgets in 2 columns take 5 rows.
    const int rows = int((m_widgets.size() + columns - 1) / columns);
    return rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * kSpacing;
}

QSize FlowActions::sizeHint() const
{
    const int width = 3 * kMinColumn + 2 * kSpacing;
    return {width, heightForWidth(width)};
}

QSize FlowActions::minimumSizeHint() const
{
    // The height follows the width (heightForWidth); a single column's would be far too tall.
    return {kMinColumn, rowHeight()};
}

void FlowActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FlowActions::place()
{
    const int columns = columnsFor(width());
    const double columnWidth = (width() - (columns - 1) * kSpacing) / double(columns);
    const int height = rowHeight();
    for (int i = 0; i < m_widgets.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // The fraction is cut only here, so it does not add up: at width 500 the columns are
        // 161.33 wide and start at 0, 169 and 338.
        const int x = int(column * (columnWidth + kSpacing));
        m_widgets[i]->setGeometry(x, row * (height + kSpacing), int(columnWidth), height);
    }
}

} // namespace murmela

#include "moc_FlowActions.cpp"
