#pragma once

#include <QAbstractListModel>
#include <QWidget>

#include "mind/ingest/FolderImport.h"

class QLabel;
class QListView;
class QPushButton;

namespace murmela {

// The rows of a folder preview over the host's list, which it changes in place.
class FolderImportPreviewModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit FolderImportPreviewModel(QList<FolderImportItem> &items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    const FolderImportItem &item(int row) const { return m_items.at(row); }
    // The host's list was replaced.
    void reload();
    // One row's selection flipped, unless it is disabled.
    void toggle(int row);

Q_SIGNALS:
    void edited();

private:
    QList<FolderImportItem> &m_items;
};

// A folder's files before they are uploaded: one checkable row each with its path, format and
// size, marks for over-size files, names found twice and content the notebook already holds,
// and the bulk choices. Rows are painted, not made into widgets: a preview holds up to 20,000.
class FolderImportPreviewView final : public QWidget
{
    Q_OBJECT

public:
    FolderImportPreviewView(QList<FolderImportItem> &items, int maxHeight, QWidget *parent = nullptr);

    FolderImportPreviewModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    // The host's list was replaced or changed.
    void reload();
    void setAll(bool selected);
    void deselectDuplicateNames();

Q_SIGNALS:
    // The user changed a row's selection.
    void edited();

private:
    void update();

    QList<FolderImportItem> &m_items;
    int m_maxHeight;
    FolderImportPreviewModel *m_model;
    QLabel *m_summary;
    QPushButton *m_selectAll;
    QPushButton *m_selectNone;
    QPushButton *m_deselectDupes;
    QLabel *m_dupeHint;
    QLabel *m_indexedHint;
    QListView *m_list;
};

} // namespace murmela
