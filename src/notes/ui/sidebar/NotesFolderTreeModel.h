#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>

#include "notes/records/NoteFolder.h"

namespace murmela {

class NotesSidebarCounts;
class NotesStore;

// The local folder tree of the notes sidebar over the store's folders: top-level folders in the
// store's order, each with its children, down to the local depth limit (three levels); a folder
// whose parent is not listed, or deeper than the limit, is shown nowhere. Rows drag their folder (system folders do not
// drag) and take drops of notes and folders, which the store carries out. Counts come from the sidebar's cache. Main
// thread.
class NotesFolderTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesFolderTreeModel)

public:
    enum Role {
        FolderIDRole = Qt::UserRole + 1,
        // The nesting level: 0 at the top.
        DepthRole,
        // Live notes of the folder and its subfolders.
        CountRole,
        SystemRole,
    };

    NotesFolderTreeModel(NotesStore &store, const NotesSidebarCounts &counts, QObject *parent = nullptr);

    // The row of a folder; invalid when it is not in the tree.
    QModelIndex indexOf(const QString &folderID) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    // Only onto a row, and only what decodes as a payload.
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    // The first payload goes to the store; true when it took it.
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

private:
    struct Node
    {
        NoteFolder folder;
        int parent = -1;
        int row = 0;
        int depth = 0;
        QList<int> children;
    };

    void rebuild();
    void countsChanged();
    void announceCounts(const QModelIndex &parent);
    const Node *nodeAt(const QModelIndex &index) const;

    NotesStore &m_store;
    const NotesSidebarCounts &m_counts;
    QList<Node> m_nodes;
    QList<int> m_roots;
    QHash<QString, int> m_byID;
};

} // namespace murmela
