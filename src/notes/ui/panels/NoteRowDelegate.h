#pragma once

#include <optional>

#include <QStyledItemDelegate>

#include "notes/records/NoteItem.h"

namespace murmela {

// The row of one local note in the plain list and the journal: the combine check box, then the
// title (the pin mark before it), the count of open checklist lines, two lines of the body and
// the time of the last edit. Reads the note of NotesListModel::NoteRole; writes nothing.
class NoteRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteRowDelegate)

public:
    explicit NoteRowDelegate(QObject *parent = nullptr);

    // The texts of the row, top to bottom, as shown; the open-tasks line only with a checklist.
    struct Lines
    {
        bool pinned = false;
        QString title;
        std::optional<int> openTasks;
        QString excerpt;
        QString stamp;
    };
    static Lines lines(const NoteItem &note);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace murmela
