/*
 * Shows a notebook's sources as a graph with a filter by edge kind, a card for the selected source
 * and an export to PNG. The sources come from the host, while the edges are loaded by a coroutine
 * at the first show and again when the notebook changes. Methods change the state first and then
 * call updateGraph, which hands sources, positions and filtered edges to the canvas, or
 * updateView, which derives from the state what is visible and enabled. A load number lets a newer
 * load overrule an older one that is still waiting. The export paints the canvas's own scene again
 * at its own size.
 */
#include "mind/ui/graph/MindGraphPane.h"

#include <cmath>
#include <numbers>

#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/MurmelaLog.h"
#include "base/AtomicFile.h"
#include "base/Coro.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "mind/ui/graph/MindGraphCanvas.h"
#include "mind/window/MindCallOutcome.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// Indexed by the numbers of MindGraphKinds::raw(), so both must keep the same order: index 1 is
// "cites" and mind.graph.kindCites. A missing entry would still compile and leave a null pointer.
const char *const kGraphKindKeys[MindGraphKinds::kCount]
    = {"mind.graph.kindRelated", "mind.graph.kindCites", "mind.graph.kindDuplicate", "mind.graph.kindDerived"};

// Returns at once; `done` runs later, and just when a file is accepted. A cancelled dialog deletes
// itself without calling it.
void openPngSaveDialog(QWidget *parent, const QString &suggested, std::function<void(QString)> done)
{
    auto *dialog = new QFileDialog(parent, mindText(u"mind.graph.exportPNG"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setMimeTypeFilters({QStringLiteral("image/png")});
    // A name typed without an ending gets one: "graph" becomes "graph.png".
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(suggested);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done](const QString &file) { done(file); });
    dialog->open();
}

// Whether two lists draw the same nodes: the same ids, titles and states in the same order.
bool sameGraphNodes(const QList<MindClient::Source> &a, const QList<MindClient::Source> &b)
{
    // The type counts too because the selection card shows it. Passing both ends makes lists of
    // different lengths unequal instead of reading past the shorter one.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const auto &x, const auto &y) {
        return x.id == y.id && x.title == y.title && x.status == y.status && x.type == y.type;
    });
}

// The order counts: a, b against b, a is a difference and makes setSources lay the graph out
// again.
bool sameGraphIDs(const QList<MindClient::Source> &a, const QList<MindClient::Source> &b)
{
    return std::equal(
        a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const auto &x, const auto &y) { return x.id == y.id; });
}

QLabel *graphCaption(const QString &text, const QColor &colour)
{
    auto *label = plainLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(MindChatStyle::font(10));
    // HexArgb writes the alpha as well, so a translucent colour stays translucent; the default
    // form of name() would drop it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    return label;
}

} // namespace

MindGraphPane::MindGraphPane(
    QString notebookID, QList<MindClient::Source> sources, std::optional<QString> selectedSourceID, QWidget *parent)
    : QWidget(parent)
    , m_notebookID(std::move(notebookID))
    , m_sources(std::move(sources))
    , m_selected(std::move(selectedSourceID))
    , m_chooseSave(openPngSaveDialog)
    , m_canvas(new MindGraphCanvas)
{
    setObjectName(QStringLiteral("mind-source-graph-pane"));
    // All kinds start as shown, which matches the boxes that buildFilterRow creates checked.
    for (int i = 0; i < MindGraphKinds::kCount; ++i)
        m_kindFilter.insert(MindGraphKinds::raw(i));

    const MindChatColors colors = MindChatColors::current();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(buildHeader());
    layout->addWidget(buildFilterRow());

    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("mind-source-graph-loading"));
    m_progress->setMinimumHeight(120);
    auto *progressLayout = new QHBoxLayout(m_progress);
    auto *bar = new QProgressBar;
    // An empty range makes the bar a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(64, 6);
    progressLayout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addWidget(m_progress);

    m_error = graphCaption(QString(), MindPaneColors::readable(QColor(255, 69, 58), mindPalette(this)));
    m_error->setObjectName(QStringLiteral("mind-source-graph-error"));
    m_error->setFont(MindChatStyle::font(10));
    m_error->setWordWrap(true);
    layout->addWidget(m_error);

    m_canvas->setAccessibleName(mindText(u"mind.graph.title"));
    m_canvas->setMinimumHeight(220);
    m_canvas->setMaximumHeight(320);
    m_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_canvas, &MindGraphCanvas::nodePressed, this, [this](const QString &id) {
        // The selection is stored before the signal goes out, so a host that answers by setting
        // the same id meets the early return in setSelectedSourceID. Pressing the selected node
        // again still emits.
        setSelectedSourceID(id);
        Q_EMIT sourceSelected(id);
    });
    layout->addWidget(m_canvas, 1);

    m_empty = plainLabel(mindText(u"mind.sourcesEmpty"));
    m_empty->setObjectName(QStringLiteral("mind-source-graph-empty"));
    m_empty->setFont(MindChatStyle::font(12));
    m_empty->setWordWrap(true);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondary.name(QColor::HexArgb)));
    layout->addWidget(m_empty);

    layout->addWidget(buildSelectionCard());
    layout->addStretch(1);

    // These two come last because updateView reaches the export button, error label, canvas and
    // card, which must all exist by then.
    updateGraph();
    updateView();
}

QWidget *MindGraphPane::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *title = plainLabel(mindText(u"mind.graph.title").toUpper());
    title->setObjectName(QStringLiteral("mind-source-graph-title"));
    QFont font = MindChatStyle::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(MindChatColors::current().secondary.name(QColor::HexArgb)));
    row->addWidget(title);
    row->addStretch(1);
    m_export = new QToolButton;
    m_export->setObjectName(QStringLiteral("mind-source-graph-export"));
    m_export->setIcon(mindIcon(QStringLiteral("document-export"), QStyle::SP_DialogSaveButton));
    m_export->setToolTip(mindText(u"mind.graph.exportPNG"));
    m_export->setAccessibleName(mindText(u"mind.graph.exportPNG"));
    m_export->setAutoRaise(true);
    connect(m_export, &QToolButton::clicked, this, &MindGraphPane::exportPNG);
    row->addWidget(m_export);
    return header;
}

QWidget *MindGraphPane::buildFilterRow()
{
    m_filterRow = new QWidget;
    m_filterRow->setObjectName(QStringLiteral("mind-source-graph-filter"));
    auto *grid = new QGridLayout(m_filterRow);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    m_filterLabel = graphCaption(mindText(u"mind.graph.filter"), MindChatColors::current().secondary);
    for (int i = 0; i < MindGraphKinds::kCount; ++i) {
        const QString kind = MindGraphKinds::raw(i);
        auto *box = new QCheckBox(kindLabel(kind));
        // The name ends in the raw kind, as in "mind-source-graph-kind-cites"; setKindShown finds
        // the box by that ending.
        box->setObjectName(QStringLiteral("mind-source-graph-kind-") + kind);
        box->setFont(MindChatStyle::font(10));
        // Checked before the connection is made, so building the row does not call setKindShown.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, kind](bool on) { setKindShown(kind, on); });
        m_kindBoxes.append(box);
    }
    reflowFilterRow(true);
    return m_filterRow;
}

void MindGraphPane::reflowFilterRow(bool oneRow)
{
    // The cast holds because buildFilterRow gives the row a QGridLayout.
    auto *grid = static_cast<QGridLayout *>(m_filterRow->layout());
    grid->removeWidget(m_filterLabel);
    for (QCheckBox *box : std::as_const(m_kindBoxes))
        grid->removeWidget(box);
    // A grid keeps its columns and their stretch after its widgets are removed. Without this
    // reset, the stretch on column 3 from the two-row form would pull the single row apart, since
    // a box stands there.
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnStretch(column, 0);
    grid->addWidget(m_filterLabel, 0, 0);
    // In a narrow column the four kinds stand in two rows of two.
    const int perRow = oneRow ? MindGraphKinds::kCount : 2;
    // Column 0 belongs to the label. With two per row, box 3 lands in row 1, column 2; with four
    // per row, in row 0, column 4.
    for (int i = 0; i < m_kindBoxes.size(); ++i)
        grid->addWidget(m_kindBoxes.at(i), i / perRow, 1 + i % perRow);
    // The empty column after the last box takes the spare width and keeps the boxes together on
    // the left.
    grid->setColumnStretch(1 + perRow, 1);
    m_filterOneRow = oneRow;
}

void MindGraphPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    int needed = m_filterLabel->sizeHint().width();
    // The 6 is the grid's horizontal spacing, once per box. A label of 40 and four boxes of 60
    // need 40 + 4 * 66 = 304, so a pane 300 wide gets two rows. The sum uses size hints, not the
    // present arrangement, so the answer does not swing back after a reflow.
    for (QCheckBox *box : std::as_const(m_kindBoxes))
        needed += 6 + box->sizeHint().width();
    const bool oneRow = needed <= width();
    if (oneRow != m_filterOneRow)
        reflowFilterRow(oneRow);
}

QWidget *MindGraphPane::buildSelectionCard()
{
    const MindChatColors colors = MindChatColors::current();
    m_card = new MindChatCard;
    m_card->setObjectName(QStringLiteral("mind-source-graph-selected"));
    m_card->setColors(colors.panel, QColor());
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);
    layout->addWidget(graphCaption(mindText(u"mind.graph.selected"), colors.secondary));
    m_cardTitle = plainLabel();
    m_cardTitle->setObjectName(QStringLiteral("mind-source-graph-selected-title"));
    m_cardTitle->setTextFormat(Qt::PlainText);
    m_cardTitle->setWordWrap(true);
    m_cardTitle->setFont(MindChatStyle::font(12, QFont::DemiBold));
    m_cardTitle->setStyleSheet(QStringLiteral("color: %1;").arg(colors.text.name(QColor::HexArgb)));
    // At most two lines.
    m_cardTitle->setMaximumHeight(2 * QFontMetrics(m_cardTitle->font()).lineSpacing());
    layout->addWidget(m_cardTitle);
    m_cardDetail = graphCaption(QString(), colors.secondary);
    m_cardDetail->setObjectName(QStringLiteral("mind-source-graph-selected-detail"));
    layout->addWidget(m_cardDetail);
    return m_card;
}

void MindGraphPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange() returns the old value, so the first show starts the load and later ones do not.
    if (!std::exchange(m_shownOnce, true))
        detach(bootstrapAndReload(), QStringLiteral("Mind graph edges"));
}

void MindGraphPane::setNotebookID(const QString &notebookID)
{
    if (notebookID == m_notebookID)
        return;
    m_notebookID = notebookID;
    // Before the first show it is enough to store the id: showEvent then loads that notebook.
    // Afterwards the new load overrules one still under way.
    if (m_shownOnce)
        detach(bootstrapAndReload(), QStringLiteral("Mind graph edges"));
}

void MindGraphPane::setSources(const QList<MindClient::Source> &sources)
{
    if (sameGraphNodes(sources, m_sources))
        return;
    // Any change of the ids, not only of their number: a source put in another's place gets a node.
    const bool relayout = !sameGraphIDs(sources, m_sources);
    // The comparison above needs the old list, so it must come before this assignment. A changed
    // title or status alone keeps the positions.
    m_sources = sources;
    if (relayout)
        m_positions = layoutPositions();
    updateGraph();
    updateView();
}

// Does not emit sourceSelected; that is left to a press on the canvas, so a host can set the
// selection without hearing it back.
void MindGraphPane::setSelectedSourceID(const std::optional<QString> &id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    m_canvas->setSelectedSourceID(id);
    updateView();
}

QHash<QString, QPointF> MindGraphPane::ringPositions(const QList<MindClient::Source> &sources)
{
    QHash<QString, QPointF> positions;
    const qsizetype n = sources.size();
    positions.reserve(n);
    const double cx = MindGraphCanvas::kFrameWidth / 2;
    const double cy = MindGraphCanvas::kFrameHeight / 2;
    // The angle starts at the top and the radius cycles through 70, 84, 98 and 112. Four sources
    // land on (140, 90), (224, 160), (140, 258) and (28, 160). An empty list skips the loop, and
    // with it the division by n.
    for (qsizetype i = 0; i < n; ++i) {
        const double angle = 2 * std::numbers::pi * (double(i) / double(n)) - std::numbers::pi / 2;
        const double radius = 70 + 14 * double(i % 4);
        positions.insert(sources.at(i).id, QPointF(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
    }
    return positions;
}

QList<MindClient::SourceEdge> MindGraphPane::visibleEdges() const
{
    QList<MindClient::SourceEdge> visible;
    for (const MindClient::SourceEdge &edge : m_edges) {
        // The filter holds drawn kinds alone, because setKindShown refuses others, so an edge of
        // an unknown kind is left out here.
        if (m_kindFilter.contains(edge.edge_kind))
            visible.append(edge);
    }
    return visible;
}

QHash<QString, MindClient::Source> MindGraphPane::sourceByID() const
{
    QHash<QString, MindClient::Source> byID;
    byID.reserve(m_sources.size());
    // With a repeated id the later source replaces the earlier one.
    for (const MindClient::Source &source : m_sources)
        byID.insert(source.id, source);
    return byID;
}

QString MindGraphPane::kindLabel(const QString &kind)
{
    const auto index = MindGraphKinds::indexOf(kind);
    // An unknown kind is shown as its raw text instead of indexing past the table.
    return index ? mindText(QString::fromLatin1(kGraphKindKeys[*index])) : kind;
}

void MindGraphPane::setKindShown(const QString &kind, bool shown)
{
    if (!MindGraphKinds::indexOf(kind) || m_kindFilter.contains(kind) == shown)
        return;
    if (shown)
        m_kindFilter.insert(kind);
    else
        m_kindFilter.remove(kind);
    for (QCheckBox *box : std::as_const(m_kindBoxes)) {
        // Matters when the call comes from code and not from the box: the box is then brought into
        // step, with its signal blocked so that it does not call back here. None of the four kinds
        // is the ending of another, so one box matches.
        if (box->objectName().endsWith(kind) && box->isChecked() != shown) {
            const QSignalBlocker blocker(box);
            box->setChecked(shown);
        }
    }
    updateGraph();
}

QCoro::Task<void> MindGraphPane::bootstrapAndReload()
{
    QPointer guard(this);
    // Each load takes the next number. If load 1 is waiting when another notebook starts load 2,
    // load 1 finds 2 on waking and leaves without touching the state; m_loading stays true for
    // load 2 to clear.
    const int number = ++m_loadNumber;
    // A copy, because m_notebookID may change while this load is suspended.
    const QString notebookID = m_notebookID;
    m_loading = true;
    m_errorText.reset();
    updateView();
    auto pendingMindHostSession = mindHostSession();
    const auto session = co_await std::move(pendingMindHostSession);
    // A newer load (another notebook) or a pane that went away drops this answer.
    if (!guard || number != m_loadNumber)
        co_return;
    if (!session) {
        m_errorText = mindText(u"mind.signInRequired");
        m_loading = false;
        updateView();
        co_return;
    }
    // A session is enough to allow the export, even if the request for the edges then fails.
    m_hasToken = true;
    // The lambda refers to session and notebookID by reference; both live in the coroutine's
    // frame, which lasts through the wait.
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::listNotebookEdges(session->baseURL, session->token, notebookID, false); });
    const auto edges = co_await std::move(pendingOutcomeOf);
    if (!guard || number != m_loadNumber)
        co_return;
    if (edges) {
        m_edges = *edges.value;
        m_positions = layoutPositions();
    } else {
        m_errorText = edges.failure;
        // Drops the edges of the previous load, so they cannot stand for this notebook.
        m_edges.clear();
    }
    m_loading = false;
    updateGraph();
    updateView();
}

void MindGraphPane::updateGraph()
{
    // The canvas keeps its laid-out nodes when sources and positions are unchanged, so a filter
    // change mainly rebuilds the lines.
    m_canvas->setGraph(m_sources, m_positions, visibleEdges());
    m_canvas->setSelectedSourceID(m_selected);
}

void MindGraphPane::updateView()
{
    m_export->setEnabled(!m_sources.isEmpty() && m_hasToken);
    m_progress->setVisible(m_loading);
    // A load error takes precedence over an export failure. An export failure does not hide the
    // graph, because the canvas test below looks at m_errorText alone.
    const std::optional<QString> shownError = m_errorText ? m_errorText : m_exportFailure;
    m_error->setVisible(!m_loading && shownError.has_value());
    m_error->setText(shownError.value_or(QString()));
    const bool graph = !m_loading && !m_errorText && !m_sources.isEmpty();
    m_canvas->setVisible(graph);
    // While loading, the progress bar shows alone. After that it is the load error, the graph or
    // this text, one at a time.
    m_empty->setVisible(!m_loading && !m_errorText && m_sources.isEmpty());

    // Points into m_sources and is used within this call alone. A selected id that is not in the
    // list leaves it null and the card hidden.
    const MindClient::Source *selected = nullptr;
    if (m_selected) {
        for (const MindClient::Source &source : std::as_const(m_sources)) {
            if (source.id == *m_selected) {
                selected = &source;
                break;
            }
        }
    }
    m_card->setVisible(selected != nullptr);
    if (selected) {
        m_cardTitle->setText(selected->title);
        m_cardDetail->setText(selected->type + QStringLiteral(" \u00B7 ") + selected->status);
    }
}

QString MindGraphPane::exportFileName(const QString &notebookID)
{
    // left(8) returns the whole id if it is shorter. "0123456789ab" gives
    // "mind-graph-01234567.png".
    return QStringLiteral("mind-graph-") + notebookID.left(8) + QStringLiteral(".png");
}

QImage MindGraphPane::renderExportImage() const
{
    const int width = kExportWidth + 2 * kExportMargin;
    const int height = kExportHeight + 2 * kExportMargin;
    QImage image(int(width * kExportScale), int(height * kExportScale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // The image has kExportScale pixels per unit; with the ratio set before painting, all
    // coordinates below stay in unscaled units.
    image.setDevicePixelRatio(kExportScale);
    image.fill(mindPalette(this).color(QPalette::Window));
    QPainter painter(&image);
    painter.translate(kExportMargin, kExportMargin);
    // The size leaves out the margins, which the translation has already stepped over. With no
    // exposed area and no line layer given, no node is skipped and the lines are drawn afresh for
    // this resolution. The scene carries the current filter and selection.
    MindGraphCanvas::paintScene(painter, m_canvas->scene(), QSizeF(kExportWidth, kExportHeight),
        MindGraphColors::current(), MindGraphCanvas::labelFont());
    painter.end();
    return image;
}

void MindGraphPane::exportPNG()
{
    if (m_sources.isEmpty() || !m_hasToken)
        return;
    // Rendered before the file is chosen, so the saved picture is the graph as it stood at the
    // click, whatever changes while the dialog is open.
    const QImage image = renderExportImage();
    if (image.isNull())
        return;
    m_chooseSave(this, exportFileName(m_notebookID), [self = QPointer(this), image](const QString &path) {
        // The answer may arrive after the pane is gone. An empty path leaves an earlier failure
        // message standing.
        if (path.isEmpty() || !self)
            return;
        // Written whole or not at all: a failed save leaves whatever stood there, and says so here.
        QByteArray png;
        QBuffer buffer(&png);
        QString error;
        self->m_exportFailure.reset();
        // The tests run in order: the picture is encoded in memory first, and the file is replaced
        // only once that has worked. The error text is filled by the last step alone.
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")
            || !AtomicFile::replace(path, png, std::nullopt, &error)) {
            MurmelaLog::error(QStringLiteral("Mind graph export not written: ") + error);
            self->m_exportFailure = AppLanguageStore::fillPlaceholders(mindText(u"mind.graph.exportFailed"), {path});
        }
        self->updateView();
    });
}

} // namespace murmela

#include "moc_MindGraphPane.cpp"
