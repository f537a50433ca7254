/*
 * Shows a table record as a grid of labels in a scroll area, with a title above and the row count
 * below. The constructor builds the header and the first batch of rows; after that the vertical
 * scroll bar drives addRows whenever it comes within a page of its end. m_cells is the shared
 * record of progress: its first entry is the header, so its size less one is both the number of
 * rows made and the index of the next one.
 */
#include "mind/ui/artifacts/MindDataTableView.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "mind/ui/artifacts/MindArtifactStyle.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
namespace Style = MindArtifactStyle;

QLabel *gridCell(const QString &text, bool header, const QColor &fill)
{
    auto *cell = Style::label(text, TextRole::Caption, ScreenStyle::Tone::Primary, header);
    cell->setObjectName(header ? QStringLiteral("mindTableHeader") : QStringLiteral("mindTableCell"));
    cell->setContentsMargins(6, 6, 6, 6);
    cell->setMinimumWidth(72);
    cell->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    cell->setTextInteractionFlags(Qt::NoTextInteraction);
    // A default QColor is not valid and means no fill: the cell stays unpainted and shows what
    // lies behind it.
    if (fill.isValid() && fill.alpha() > 0) {
        cell->setAutoFillBackground(true);
        QPalette palette = cell->palette();
        // Auto fill paints with the palette's Window colour, so that is the role to change.
        palette.setColor(QPalette::Window, fill);
        cell->setPalette(palette);
    }
    return cell;
}

QColor headerFill()
{
    return Style::alpha(Style::teal(), 0.12);
}

} // namespace

QString MindDataTableView::footerText(qsizetype rows)
{
    return Style::t(u"mind.studioTableRows").replace(QStringLiteral("{n}"), QString::number(rows));
}

// The order matters: m_grid and m_layout must be set and the header stored before addRows runs,
// since it uses all three.
MindDataTableView::MindDataTableView(MindArtifactParse::TableSpec spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
    setObjectName(QStringLiteral("mindDataTable"));
    QVBoxLayout *layout = Style::column(this, 8);
    m_title = Style::heading(m_spec.title, layout);

    auto *grid = new MindArtifactPanel(8);
    m_grid = grid;
    grid->setOutline(Style::alpha(Style::secondary(this), 0.25));
    m_layout = new QGridLayout(grid);
    // Keeps the cells 1 away from the panel's edge, where their fills would cover the outline.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    QList<QLabel *> header;
    for (qsizetype c = 0; c < m_spec.columns.size(); ++c) {
        header.append(gridCell(m_spec.columns.at(c), true, headerFill()));
        m_layout->addWidget(header.last(), 0, int(c));
    }
    // Appended even when there are no columns, so that addRows can count on one entry that is not
    // a row.
    m_cells.append(header);
    addRows(rowBatch);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("mindDataTableScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(grid);
    // The grid keeps its own size and scrolls both ways instead of being squeezed into the
    // viewport. The price is that adjustSize must be called by hand after rows are added.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    grid->adjustSize();
    const int frame = 2;
    m_scroll->setMaximumHeight(200);
    // A short table asks for its own height, a long one for 200: a grid 90 high gives a minimum of
    // 92, one 900 high gives 200, which is also the maximum.
    m_scroll->setMinimumHeight(std::min(200, grid->sizeHint().height() + frame));
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // With a maximum of 1000 and a page of 200 this holds from 800 on, until the rows run out.
        // Growing the grid raises the maximum, so the next batch waits for further scrolling.
        if (value >= bar->maximum() - bar->pageStep() && m_cells.size() - 1 < m_spec.rows.size()) {
            addRows(rowBatch);
            m_grid->adjustSize();
        }
    });

    // Counts the rows of the record, not the ones made so far.
    m_footer = Style::label(footerText(m_spec.rows.size()), TextRole::Caption2, ScreenStyle::Tone::Secondary);
    m_footer->setObjectName(QStringLiteral("mindDataTableFooter"));
    layout->addWidget(m_footer);
}

void MindDataTableView::addRows(qsizetype count)
{
    // Tints laid over whatever the table stands on: a chat bubble on the dark Mind chrome or a
    // light sheet, whichever window it reaches.
    const QColor evenFill = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.08f);
    // Carries on after the last row made: with 250 rows, a third batch of 100 starts at 200 and is
    // cut off at 250.
    const qsizetype first = m_cells.size() - 1;
    const qsizetype end = std::min(m_spec.rows.size(), first + count);
    for (qsizetype r = first; r < end; ++r) {
        const QStringList &row = m_spec.rows.at(r);
        QList<QLabel *> line;
        for (qsizetype c = 0; c < m_spec.columns.size(); ++c) {
            // A row shorter than the header is filled up with empty cells, and values beyond the
            // last column are not shown. Stripes go by the row's index in the table, so they run
            // on across batches.
            line.append(gridCell(c < row.size() ? row.at(c) : QString(), false, r % 2 == 0 ? evenFill : QColor()));
            m_layout->addWidget(line.last(), int(r + 1), int(c));
            // Shown now, not on the next turn, so that the grid's new size counts them.
            if (m_grid->isVisible())
                line.last()->show();
        }
        m_cells.append(line);
    }
}

QLabel *MindDataTableView::cell(int row, int column) const
{
    // Shifted by one for the header and widened first, so that the largest int does not overflow.
    // Row 100 gives null until the second batch is made.
    const qsizetype line = qsizetype(row) + 1;
    if (line < 0 || line >= m_cells.size() || column < 0 || column >= m_cells.at(line).size())
        return nullptr;
    return m_cells.at(line).at(column);
}

} // namespace murmela

#include "moc_MindDataTableView.cpp"
