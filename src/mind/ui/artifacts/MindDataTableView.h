#pragma once

#include <QList>
#include <QWidget>

#include "mind/chat/MindArtifactParse.h"

class QLabel;
class QScrollArea;

namespace murmela {

// A table record, read-only: its title, the grid (header over rows, as many cells a row as there
// are columns) in a scroll area at most 200 high, and the row count under it.
class MindDataTableView final : public QWidget
{
    Q_OBJECT

public:
    explicit MindDataTableView(MindArtifactParse::TableSpec spec, QWidget *parent = nullptr);

    const MindArtifactParse::TableSpec &spec() const { return m_spec; }
    // The cell at (row, column) of the grid; row -1 is the header.
    QLabel *cell(int row, int column) const;
    // Null without a title.
    QLabel *titleLabel() const { return m_title; }
    QLabel *footerLabel() const { return m_footer; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // The footer text for `rows` rows.
    static QString footerText(qsizetype rows);

private:
    MindArtifactParse::TableSpec m_spec;
    QLabel *m_title = nullptr;
    QLabel *m_footer = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<QList<QLabel *>> m_cells;
};

} // namespace murmela
