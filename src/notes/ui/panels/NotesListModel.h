#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include "notes/records/NoteItem.h"

namespace murmela {

// The notes of one list of the notes window, with the combine check box of each row and the drag
// payload of a note. Holds the loaded page(s) only; a page appended after the rows is inserted,
// not reset, so a scrolled list keeps its place. Main thread.
class NotesListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesListModel)

public:
    enum Role {
        NoteRole = Qt::UserRole + 1, // the NoteItem
        IdRole, // the note id
        HasChecklistRole, // whether the note has checklist lines (its row shows their count)
    };

    explicit NotesListModel(QObject *parent = nullptr);

    // Ticking a row's box: the note id and the new state; the model changes only once the owner
    // sets the combine selection again.
    void setOnCombineToggled(std::function<void(const QString &noteID, bool selected)> handler)
    {
        m_onCombineToggled = std::move(handler);
    }
    // Rows are checkable only while the list offers combining (not in the gallery).
    void setCheckable(bool checkable) { m_checkable = checkable; }

    void setNotes(const QList<NoteItem> &notes);
    void setCombineSelection(const QSet<QString> &selection);
    const QList<NoteItem> &notes() const { return m_notes; }
    // The row of a note id; -1 when not listed.
    int rowOf(const QString &noteID) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QList<NoteItem> m_notes;
    QSet<QString> m_combine;
    bool m_checkable = true;
    std::function<void(const QString &, bool)> m_onCombineToggled;
};

} // namespace murmela

Q_DECLARE_METATYPE(murmela::NoteItem)
