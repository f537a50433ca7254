/*
 * Turns the store's flat folder list into a tree kept in one list of nodes, which refer to each
 * other by position. A model index carries its node's position as the internal ID, so lookups in
 * both directions need no search. A folder change rebuilds everything inside a model reset, while
 * a count change only announces new data, since counts are read from the cache on request. Drops
 * are checked here and passed to the store, whose folder change then brings the new tree.
 */
#include "notes/ui/sidebar/NotesFolderTreeModel.h"

#include <QIcon>
#include <QMimeData>

#include "base/Coro.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesStore.h"
#include "notes/ui/NotesDragMime.h"
#include "notes/ui/sidebar/NotesSidebarCounts.h"
#include "notes/ui/NotesSymbolIcon.h"

namespace murmela {

// The store and the counts are held by reference and must outlive the model. The first rebuild
// runs here, so a view attached later finds the tree filled.
NotesFolderTreeModel::NotesFolderTreeModel(NotesStore &store, const NotesSidebarCounts &counts, QObject *parent)
    : QAbstractItemModel(parent)
    , m_store(store)
    , m_counts(counts)
{
    connect(&m_store, &NotesStore::foldersChanged, this, &NotesFolderTreeModel::rebuild);
    connect(&m_counts, &NotesSidebarCounts::countsChanged, this, &NotesFolderTreeModel::countsChanged);
    rebuild();
}

// Positions are given out anew, so indexes and node pointers from before are void; the reset tells
// the views to drop theirs.
void NotesFolderTreeModel::rebuild()
{
    beginResetModel();
    m_nodes.clear();
    m_roots.clear();
    m_byID.clear();
    const QList<NoteFolder> folders = m_store.folders();
    // One pass builds the parent index, one walk goes down from the top level: a folder under a
    // parent that is not listed never shows, a parent loop or a self-parent (rows from sync) never
    // reaches the top, and the tree ends at the local depth limit however deep a chain goes.
    QHash<QString, QList<qsizetype>> children;
    // Holds positions in the folder list, appended in list order, which keeps siblings in the
    // store's order.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (folders.at(i).parentID)
            children[*folders.at(i).parentID].append(i);
    }
    // Adds one folder below a node, or at the top for -1. An ID already in the tree is skipped, so
    // the first of two equal IDs wins and a node has a single place.
    const auto add = [&](const NoteFolder &folder, int parent) {
        if (m_byID.contains(folder.id))
            return;
        const int at = int(m_nodes.size());
        const int depth = parent < 0 ? 0 : m_nodes[parent].depth + 1;
        m_nodes.append({folder, parent, 0, depth, {}});
        // Taken after the append, which may move the nodes.
        QList<int> &siblings = parent < 0 ? m_roots : m_nodes[parent].children;
        // The row is the number of siblings before this one joins them: the third child gets row
        // 2.
        m_nodes[at].row = int(siblings.size());
        siblings.append(at);
        m_byID.insert(folder.id, at);
    };
    for (const NoteFolder &folder : folders) {
        if (!folder.parentID)
            add(folder, -1);
    }
    // Breadth first: every node is visited once, its children in the store's order.
    for (int at = 0; at < m_nodes.size(); ++at) {
        if (m_nodes[at].depth + 1 >= NotesDatabase::kMaxFolderDepth)
            continue;
        const auto below = children.constFind(m_nodes[at].folder.id);
        if (below == children.cend())
            continue;
        for (const qsizetype child : *below)
            add(folders.at(child), at);
    }
    endResetModel();
}

void NotesFolderTreeModel::countsChanged()
{
    announceCounts({});
}

// A dataChanged range must lie under one parent, so each group of siblings gets its own signal
// before the walk goes down. Naming only the count role tells views that names and icons are
// unchanged.
void NotesFolderTreeModel::announceCounts(const QModelIndex &parent)
{
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    Q_EMIT dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), {CountRole});
    for (int row = 0; row < rows; ++row)
        announceCounts(index(row, 0, parent));
}

// Null for an invalid index, one of another model or a position past the end. The pointer holds
// only until the next rebuild.
const NotesFolderTreeModel::Node *NotesFolderTreeModel::nodeAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const auto at = qsizetype(index.internalId());
    return at < m_nodes.size() ? &m_nodes[at] : nullptr;
}

QModelIndex NotesFolderTreeModel::indexOf(const QString &folderID) const
{
    const auto found = m_byID.constFind(folderID);
    if (found == m_byID.constEnd())
        return {};
    return createIndex(m_nodes[*found].row, 0, quintptr(*found));
}

// An invalid parent stands for the top level. The new index carries the position of the child
// itself, not that of its parent.
QModelIndex NotesFolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<int> *siblings = &m_roots;
    if (parent.isValid()) {
        const Node *node = nodeAt(parent);
        if (!node)
            return {};
        siblings = &node->children;
    }
    if (row >= siblings->size())
        return {};
    return createIndex(row, 0, quintptr(siblings->at(row)));
}

// The parent's row was stored when the tree was built, so no sibling list is searched. A top-level
// folder has an invalid parent.
QModelIndex NotesFolderTreeModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeAt(child);
    if (!node || node->parent < 0)
        return {};
    return createIndex(m_nodes[node->parent].row, 0, quintptr(node->parent));
}

int NotesFolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    const Node *node = nodeAt(parent);
    // By Qt's convention only the first column has children.
    return node && parent.column() == 0 ? int(node->children.size()) : 0;
}

int NotesFolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant NotesFolderTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return node->folder.name;
    case Qt::DecorationRole:
        return NotesSymbolIcon::icon(node->folder.icon);
    case FolderIDRole:
        return node->folder.id;
    case DepthRole:
        return node->depth;
    case CountRole:
        // Asked of the cache each time and not kept in the node, so new counts need no rebuild.
        return m_counts.folderCount(node->folder.id);
    case SystemRole:
        return node->folder.isSystem;
    default:
        return {};
    }
}

// System folders accept drops but cannot be dragged. An invalid index gets no flags, so the empty
// area below the rows takes no drop.
Qt::ItemFlags NotesFolderTreeModel::flags(const QModelIndex &index) const
{
    const Node *node = nodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (!node->folder.isSystem)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList NotesFolderTreeModel::mimeTypes() const
{
    return {NotesDragMime::kMimeType};
}

// System folders in the selection are left out. When nothing remains the result is null, and the
// view starts no drag.
QMimeData *NotesFolderTreeModel::mimeData(const QModelIndexList &indexes) const
{
    QList<NotesDragPayload> payloads;
    for (const QModelIndex &index : indexes) {
        const Node *node = nodeAt(index);
        if (node && !node->folder.isSystem)
            payloads.append({NotesDragKind::folder, node->folder.id});
    }
    return payloads.isEmpty() ? nullptr : NotesDragMime::mimeData(payloads);
}

Qt::DropActions NotesFolderTreeModel::supportedDropActions() const
{
    // Copy is accepted too, so a drag that offers only copying can still be dropped here.
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions NotesFolderTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

bool NotesFolderTreeModel::canDropMimeData(
    const QMimeData *data, Qt::DropAction, int row, int column, const QModelIndex &parent) const
{
    // Qt passes -1 for row and column when the drop is on an item itself. A drop between the first
    // and second child comes with row 1 and is refused, as is one on the empty area, which has no
    // parent node.
    if (!data || !nodeAt(parent) || row != -1 || column != -1)
        return false;
    return !NotesDragMime::payloads(*data).isEmpty();
}

bool NotesFolderTreeModel::dropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent)
{
    // Passing this check also guarantees that the parent has a node, which the next line relies
    // on.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // A copy, because a rebuild would free the node it comes from.
    const QString folderID = nodeAt(parent)->folder.id;
    // Answered from the tree as shown and written on the database's queue: the tree and the list
    // follow its answer, and a move the database refuses leaves everything where it was.
    return NotesDragMime::drop(
        NotesDragMime::payloads(*data), folderID, [this](const NotesDragPayload &payload, const QString &target) {
            // The store is asked first, so a refused payload starts no write. True means that the
            // write was started, not that the database has accepted it.
            if (!m_store.takesDrop(payload, target))
                return false;
            detach(m_store.handleDragDropAsync(payload, target), QStringLiteral("notes drop"));
            return true;
        });
}

} // namespace murmela

#include "moc_NotesFolderTreeModel.cpp"
