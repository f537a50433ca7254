/*
 * Draws a folder row in two parts, the standard item in a narrowed rectangle and the count
 * right-aligned in the space left free. A count of zero or less is not drawn, and the label then
 * has the full width.
 */
#include "notes/ui/sidebar/FolderOutlineRow.h"

#include <QApplication>
#include <QPainter>

#include "notes/ui/NotesUiText.h"
#include "notes/ui/sidebar/NotesFolderTreeModel.h"

namespace murmela {

void FolderOutlineRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const int count = index.data(NotesFolderTreeModel::CountRole).toInt();
    const QString number = count > 0 ? notesUiLocale().toString(count) : QString();
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    // The row's background under the count too, then the label beside it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, view);
    QStyleOptionViewItem label = item;
    // With a right edge at 199 and a number 14 pixels wide, the label ends at 175. The number ends
    // 6 pixels before the edge, which leaves 4 pixels between the two.
    label.rect.setRight(item.rect.right() - (number.isEmpty() ? 0 : item.fontMetrics.horizontalAdvance(number) + 10));
    QStyledItemDelegate::paint(painter, label, index);
    if (number.isEmpty())
        return;
    // The painter is shared with the rows drawn next, so the pen is put back afterwards.
    painter->save();
    const bool selected = item.state & QStyle::State_Selected;
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(item.rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, number);
    painter->restore();
}

QSize FolderOutlineRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 22 pixels high, and higher when the font or icon needs it.
    size.setHeight(std::max(size.height(), 22));
    return size;
}

} // namespace murmela

#include "moc_FolderOutlineRow.cpp"
