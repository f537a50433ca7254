#pragma once

#include <QList>
#include <QWidget>

#include "mind/chat/MindArtifactParse.h"

class QGridLayout;
class QLabel;
class QScrollArea;

namespace murmela {

// A table record, read-only: its title, the grid (header over rows, as many cells a row as there
// are columns) in a scroll area at most 200 high, and the row count under it. Rows are made as
// the grid scrolls near its end, so a table of a hundred thousand rows opens as fast as a short one.
class MindDataTableView final : public QWidget
{
    Q_OBJECT

public:
    explicit MindDataTableView(MindArtifactParse::TableSpec spec, QWidget *parent = nullptr);

    const MindArtifactParse::TableSpec &spec() const { return m_spec; }
    // Rows made at first and at each scroll near the end.
    static constexpr qsizetype rowBatch = 100;

    // The cell at (row, column) of the grid; row -1 is the header; null for a row not made yet.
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
    void addRows(qsizetype count);

    QList<QList<QLabel *>> m_cells;
    QWidget *m_grid = nullptr;
    QGridLayout *m_layout = nullptr;
};

} // namespace murmela
