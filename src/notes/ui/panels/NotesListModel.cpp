/*
 * Holds the loaded notes for a Qt view and announces each new list as narrowly as it can: changed
 * rows in place, further rows as an insertion, anything else as a reset. A tick makes a round
 * trip: setData hands it to the owner's handler and leaves the row alone, and the box changes when
 * setCombineSelection brings the new set.
 */
#include "notes/ui/panels/NotesListModel.h"

#include <QMimeData>

#include "notes/ui/NotesDragMime.h"

namespace murmela {

NotesListModel::NotesListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void NotesListModel::setNotes(const QList<NoteItem> &notes)
{
    // The same rows with new contents (a note edited, a page that brought nothing) are updated in
    // place, and the next page after the rows shown is inserted behind them. Only rows that did
    // change are announced: the list measures an announced row again, and a thousand rows
    // measured for each page made the scrolling slow.
    const qsizetype shown = m_notes.size();
    // A shorter list, or one whose ids differ within the rows shown, fails this test and is reset.
    bool sameStart = notes.size() >= shown;
    for (qsizetype row = 0; sameStart && row < shown; ++row)
        sameStart = notes.at(row).id == m_notes.at(row).id;
    if (!sameStart || (shown == 0 && !notes.isEmpty())) {
        beginResetModel();
        m_notes = notes;
        endResetModel();
        return;
    }
    // First row of the current run of changed rows, -1 outside a run. If rows 1, 2 and 4 of five
    // changed, announce(3) reports 1 to 2 and the call after the loop reports 4.
    qsizetype changedFrom = -1;
    const auto announce = [this, &changedFrom](qsizetype upTo) {
        if (changedFrom >= 0)
            Q_EMIT dataChanged(index(int(changedFrom)), index(int(upTo - 1)));
        changedFrom = -1;
    };
    for (qsizetype row = 0; row < shown; ++row) {
        if (m_notes.at(row) == notes.at(row)) {
            announce(row);
            continue;
        }
        m_notes[row] = notes.at(row);
        if (changedFrom < 0)
            changedFrom = row;
    }
    announce(shown);
    if (notes.size() == shown)
        return;
    // The last row is inclusive: going from 50 notes to 80 inserts rows 50 to 79.
    beginInsertRows({}, int(shown), int(notes.size() - 1));
    m_notes.append(notes.mid(shown));
    endInsertRows();
}

void NotesListModel::setCombineSelection(const QSet<QString> &selection)
{
    if (selection == m_combine)
        return;
    m_combine = selection;
    if (!m_notes.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_notes.size() - 1)), {Qt::CheckStateRole});
}

int NotesListModel::rowOf(const QString &noteID) const
{
    for (qsizetype row = 0; row < m_notes.size(); ++row) {
        if (m_notes.at(row).id == noteID)
            return int(row);
    }
    return -1;
}

int NotesListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant NotesListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_notes.size())
        return {};
    const NoteItem &note = m_notes.at(index.row());
    switch (role) {
    case NoteRole:
        return QVariant::fromValue(note);
    case IdRole:
        return note.id;
    case HasChecklistRole:
        return !note.checklist.isEmpty();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return note.title;
    case Qt::CheckStateRole:
        // An invalid value makes the view draw no box at all, unlike Unchecked.
        if (!m_checkable)
            return {};
        return m_combine.contains(note.id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool NotesListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !m_checkable || !index.isValid() || index.row() >= m_notes.size())
        return false;
    if (m_onCombineToggled)
        m_onCombineToggled(m_notes.at(index.row()).id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags NotesListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (m_checkable)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QStringList NotesListModel::mimeTypes() const
{
    return {NotesDragMime::kMimeType};
}

QMimeData *NotesListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<NotesDragPayload> payloads;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.row() < m_notes.size())
            payloads.append({NotesDragKind::note, m_notes.at(index.row()).id});
    }
    // With null the view starts no drag.
    return payloads.isEmpty() ? nullptr : NotesDragMime::mimeData(payloads);
}

Qt::DropActions NotesListModel::supportedDragActions() const
{
    // After a move the view asks the model to remove the rows; the inherited removeRows does
    // nothing, so a note leaves only through setNotes.
    return Qt::MoveAction;
}

} // namespace murmela

#include "moc_NotesListModel.cpp"
