#pragma once

#include <QStyledItemDelegate>

namespace murmela {

// One folder of the sidebar's folder tree: its name, with its count at the trailing edge. The
// tree's depth and disclosure come from the model and the tree view.
class FolderOutlineRow final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace murmela
