#pragma once

#include <algorithm>
#include <utility>

#include <QAbstractListModel>
#include <QList>
#include <QMimeData>
#include <QString>

#include "mind/client/MindClient.h"
#include "mind/library/MindLibrary.h"
#include "mind/ui/MindUiText.h"

namespace murmela {

// The cells of the grid: the create card, then the shown notebooks or the recommendations.
class MindNotebookCardModel final : public QAbstractListModel
{
public:
    enum Role { NotebookRole = Qt::UserRole + 1, KindRole };
    enum class CellKind { Create, Notebook, Recommendation };

    struct Cell
    {
        CellKind kind;
        MindClient::Notebook notebook;
        QString reason;
    };

    using QAbstractListModel::QAbstractListModel;

    // Shows `cells` while `nowBusy`; false when the grid shows the same as before. A refresh that
    // brings the same notebooks in the same order changes only the cards that differ, so the view
    // keeps its layout, its scroll position and the other cards' drawings.
    bool setCells(QList<Cell> cells, bool nowBusy)
    {
        const bool busyChanged = std::exchange(busy, nowBusy) != nowBusy && !m_cells.isEmpty();
        const auto sameCell = [](const Cell &a, const Cell &b) {
            return a.kind == b.kind && a.reason == b.reason && a.notebook.id == b.notebook.id;
        };
        if (!std::equal(m_cells.cbegin(), m_cells.cend(), cells.cbegin(), cells.cend(), sameCell)) {
            beginResetModel();
            m_cells = std::move(cells);
            endResetModel();
            return true;
        }
        int first = busyChanged ? 0 : -1;
        int last = busyChanged ? int(m_cells.size()) - 1 : -1;
        for (int row = 0; row < m_cells.size(); ++row) {
            if (m_cells.at(row).notebook == cells.at(row).notebook)
                continue;
            m_cells[row] = std::move(cells[row]);
            first = first < 0 ? row : std::min(first, row);
            last = std::max(last, row);
        }
        if (first < 0 || last < 0)
            return false;
        Q_EMIT dataChanged(index(first), index(last));
        return true;
    }
    // Shows the cells dimmed or not; false when they already were.
    bool setBusy(bool nowBusy)
    {
        if (std::exchange(busy, nowBusy) == nowBusy || m_cells.isEmpty())
            return false;
        Q_EMIT dataChanged(index(0), index(int(m_cells.size()) - 1));
        return true;
    }
    const Cell &cell(int row) const { return m_cells.at(row); }
    // Whether the grid shows any card besides the create card.
    bool showsCards() const
    {
        return std::any_of(m_cells.cbegin(), m_cells.cend(), [](const Cell &c) { return c.kind != CellKind::Create; });
    }
    int rowOf(const QString &id) const
    {
        for (int row = 0; row < m_cells.size(); ++row) {
            if (m_cells.at(row).kind != CellKind::Create && m_cells.at(row).notebook.id == id)
                return row;
        }
        return -1;
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_cells.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_cells.size())
            return {};
        const Cell &c = m_cells.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return c.kind == CellKind::Create ? mindui::text(u"mind.library.create") : c.notebook.title;
        // A screen reader says the card's title; the identifier is for finding the card, not for hearing.
        case Qt::AccessibleTextRole:
            return c.kind == CellKind::Create ? mindui::text(u"mind.library.create") : c.notebook.title;
        case NotebookRole:
            return c.kind == CellKind::Notebook ? QStringLiteral("mind-notebook-card-") + c.notebook.id : QString();
        case KindRole:
            return int(c.kind);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractListModel::flags(index);
        if (index.isValid() && m_cells.at(index.row()).kind == CellKind::Notebook && !busy)
            flags |= Qt::ItemIsDragEnabled;
        return flags;
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(MindNotebookDragPayload::kMimeType)}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        // A drag carries one notebook: the first one.
        for (const QModelIndex &index : indexes) {
            if (index.isValid() && m_cells.at(index.row()).kind == CellKind::Notebook) {
                auto *mime = new QMimeData;
                MindNotebookDragPayload {m_cells.at(index.row()).notebook.id}.writeTo(*mime);
                return mime;
            }
        }
        return nullptr;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }

    bool busy = false;

private:
    QList<Cell> m_cells;
};

} // namespace murmela
