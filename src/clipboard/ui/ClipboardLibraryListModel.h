#pragma once

#include <optional>

#include <QAbstractListModel>
#include <QList>

#include "clipboard/ClipboardEntry.h"

namespace murmela {

class ClipboardStore;

// The library's list: one heading row per day section, then its entries, over the store's listed
// entries. Rows come in pages as the view scrolls, so that a long list costs only what is shown.
// Headings cannot be selected.
class ClipboardLibraryListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { EntryIDRole = Qt::UserRole + 1, IsHeaderRole };
    // About three windows' worth: each row's height is its text laid out, and the view lays out
    // every row it has at its opening and at each change of its width.
    static constexpr int kPageRows = 50;

    explicit ClipboardLibraryListModel(ClipboardStore &store, QObject *parent = nullptr);

    // Takes the store's entries and the search text they were read for again.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    bool isHeader(int row) const;
    // The entry of an entry row.
    const ClipboardEntry &entryAt(int row) const;
    // Its preview, made the first time a row asks: a refresh makes none of them.
    const QString &previewAt(int row) const;
    // The row of an entry, paging further in when needed; -1 when it is not listed.
    int rowOf(const QString &entryID);
    // The entries in the order their rows are shown.
    const QList<ClipboardEntry> &shownEntries() const { return m_entries; }
    const QString &searchQuery() const { return m_searchQuery; }

private:
    struct Row
    {
        QString title; // a heading's
        qsizetype entry = -1;
        mutable std::optional<QString> preview;
    };

    ClipboardStore &m_store;
    QList<ClipboardEntry> m_entries;
    QList<Row> m_rows;
    int m_shown = 0;
    QString m_searchQuery;
};

} // namespace murmela
