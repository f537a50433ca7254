/*
 * Sorts timeline events by their date text and computes a wrapping row of chips. size measures the
 * height the rows need and place gives the corners; both walk the children with the same wrapping
 * rule, so a change to one belongs in the other, or the chips no longer fit the measured height.
 */
#include "mind/renderers/MindRendererLayouts.h"

#include <algorithm>

#include <QCollator>
#include <QLocale>

namespace murmela {

QList<MindClient::TimelineEvent> mindTimelineOrder(const QList<MindClient::TimelineEvent> &events)
{
    // The C locale compares code units and ignores the numeric mode: English stands in for it.
    const QLocale system;
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    // Dates are compared as text: with this mode "Year 9" comes before "Year 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<MindClient::TimelineEvent> sorted = events;
    std::stable_sort(
        sorted.begin(), sorted.end(), [&](const MindClient::TimelineEvent &a, const MindClient::TimelineEvent &b) {
            return collator.compare(a.date, b.date) < 0;
        });
    return sorted;
}

namespace MindFlowFigures {

QSize size(const QList<QSize> &children, std::optional<int> width, int spacing)
{
    const int available = width.value_or(0);
    int x = 0;
    int total = 0;
    int row = 0;
    for (const QSize &child : children) {
        // Three chips of 40x20 in a width of 100 with spacing 10: the second ends at 90 and stays,
        // the third would end at 140 and wraps, giving a height of 20 + 10 + 20 = 50.
        if (x > 0 && x + child.width() > available) {
            total += row + spacing;
            row = std::max(child.height(), 0);
            x = 0;
        } else {
            row = std::max(row, child.height());
        }
        x += child.width() + spacing;
    }
    return {available, children.isEmpty() ? 0 : total + row};
}

QList<QPoint> place(const QList<QSize> &children, const QRect &bounds, int spacing)
{
    QList<QPoint> corners;
    int x = bounds.left();
    int y = bounds.top();
    int row = 0;
    // QRect's right() is one short of the edge.
    const int edge = bounds.left() + bounds.width();
    for (const QSize &child : children) {
        // Without the second test, a chip wider than the bounds would leave an empty row above it.
        if (x + child.width() > edge && x > bounds.left()) {
            x = bounds.left();
            y += row + spacing;
            row = 0;
        }
        corners.append({x, y});
        row = std::max(row, child.height());
        x += child.width() + spacing;
    }
    return corners;
}

} // namespace MindFlowFigures

} // namespace murmela
