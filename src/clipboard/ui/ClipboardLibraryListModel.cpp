/*
 * Flattens the store's day sections into one list of rows, where an entry row holds an index into
 * m_entries and a heading holds -1. All rows are kept, but the view is told only of the first
 * m_shown; fetchMore raises that number and refresh starts again within a model reset. Row checks
 * for the view therefore go by m_shown, while lookups by row reach the whole list.
 */
#include "clipboard/ui/ClipboardLibraryListModel.h"

#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardDayGrouper.h"

namespace murmela {

ClipboardLibraryListModel::ClipboardLibraryListModel(ClipboardStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    refresh();
}

void ClipboardLibraryListModel::refresh()
{
    beginResetModel();
    m_entries.clear();
    m_rows.clear();
    // The text its rows were found for: an edit whose rows are still being read highlights nothing
    // in the rows of the text before.
    m_searchQuery = m_store.listedQuery();
    for (ClipboardDayGrouper::Section &section : ClipboardDayGrouper::sections(m_store.entries())) {
        m_rows.append(Row {section.title, -1, std::nullopt});
        for (ClipboardEntry &entry : section.entries) {
            // The index is taken before the append, so it points at the entry added next. Sections
            // of two entries and one give the rows -1, 0, 1, -1, 2.
            m_rows.append(Row {{}, m_entries.size(), std::nullopt});
            m_entries.append(std::move(entry));
        }
    }
    m_shown = int(std::min<qsizetype>(m_rows.size(), kPageRows));
    endResetModel();
}

int ClipboardLibraryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant ClipboardLibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.entry < 0 ? row.title : previewAt(index.row());
    case EntryIDRole:
        return row.entry < 0 ? QVariant() : QVariant(m_entries.at(row.entry).id);
    case IsHeaderRole:
        return row.entry < 0;
    default:
        return {};
    }
}

Qt::ItemFlags ClipboardLibraryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || isHeader(index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool ClipboardLibraryListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_shown < m_rows.size();
}

void ClipboardLibraryListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // With 120 rows in all, m_shown goes from 50 to 100 and then to 120.
    const int more = int(std::min<qsizetype>(m_rows.size() - m_shown, kPageRows));
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

bool ClipboardLibraryListModel::isHeader(int row) const
{
    // A row out of range counts as a heading, which lets entryAt and previewAt return an empty
    // value instead of reading past the list.
    return row < 0 || row >= m_rows.size() || m_rows.at(row).entry < 0;
}

// The reference points into m_entries, so it holds only until the next refresh.
const ClipboardEntry &ClipboardLibraryListModel::entryAt(int row) const
{
    static const ClipboardEntry none;
    if (isHeader(row))
        return none;
    return m_entries.at(m_rows.at(row).entry);
}

const QString &ClipboardLibraryListModel::previewAt(int row) const
{
    static const QString none;
    if (isHeader(row))
        return none;
    const Row &shown = m_rows.at(row);
    // The cache field is mutable, so this const method can fill it.
    if (!shown.preview)
        shown.preview = m_entries.at(shown.entry).preview();
    return *shown.preview;
}

int ClipboardLibraryListModel::rowOf(const QString &entryID)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).entry < 0 || m_entries.at(m_rows.at(row).entry).id != entryID)
            continue;
        // Row 130 with 50 shown takes two pages, to 100 and then 150 or the end of the list.
        while (row >= m_shown && canFetchMore({}))
            fetchMore({});
        return row;
    }
    return -1;
}

} // namespace murmela

#include "moc_ClipboardLibraryListModel.cpp"
