#include "mind/ui/library/MindLibraryGridView.h"

#include <optional>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "base/TurnPacer.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/library/MindLibrary.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/MindUiText.h"
#include "mind/ui/library/MindCardGridAccessible.h"
#include "mind/ui/library/MindCoverLoader.h"
#include "mind/ui/library/MindNotebookCardModel.h"
#include "mind/ui/library/MindNotebookCardView.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

using mindui::text;

namespace {

constexpr int kMinCardWidth = MindNotebookCardView::kMinCardWidth;
constexpr int kSpacing = MindNotebookCardView::kSpacing;
constexpr int kTextAreaHeight = MindNotebookCardView::kTextAreaHeight;
// How long a new set of cards rests before the cards around the view are drawn, and the
// main-thread time a turn of the event loop then spends on them (also between scroll steps).
constexpr int kPauseMs = 120;
constexpr qint64 kDrawAheadSliceMs = 4;
// The first slice after the first paint of a grid filled anew: room for the three rows a wheel
// notch brings in, within a frame. Nobody scrolls before that paint has been seen.
constexpr qint64 kFirstSliceMs = 12;
// After a scroll step the first slice waits a frame from the step's paint, so that it does not
// join the step's own frame, nor hold up a notch that follows at once.
constexpr int kAfterStepMs = 16;

using CellKind = MindNotebookCardModel::CellKind;
static_assert(MindNotebookCardModel::NotebookRole == MindLibraryGridView::CardIdentifierRole);

} // namespace

MindLibraryGridView::MindLibraryGridView(MindWindowModel *window, MindDetailPaneCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_grid(new MindLibraryGridModel(std::move(callbacks), this))
    , m_menu(new MindNotebookCardMenu(this, window, m_grid))
    , m_model(new MindNotebookCardModel(this))
    , m_strip(new MindNotebookFolderStrip)
    , m_message(plainLabel())
    , m_cards(new QListView)
    , m_shimmer(new QTimer(this))
    , m_drawAhead(new QTimer(this))
{
    setObjectName(QStringLiteral("mindLibraryGrid"));

    MindNotebookFolderStrip::Callbacks strip;
    strip.onSelect = [this](std::optional<QString> id) { m_grid->selectFolder(id); };
    strip.onCreate = [this](std::optional<QString> parent) {
        detach(m_grid->createFolder(std::move(parent)), QStringLiteral("Mind folder create"));
    };
    strip.onChangeTheme = [this](const MindClient::NotebookFolder &folder) { openThemePicker(folder); };
    strip.onDropNotebook = [this](std::optional<QString> folder, QString notebookID) {
        detach(m_grid->dropNotebook(std::move(notebookID), std::move(folder), m_window->notebooks()),
            QStringLiteral("Mind folder drop"));
    };
    strip.onMore = [this](const QList<MindClient::NotebookFolder> &rest) { openFolderList(rest); };
    m_strip->setCallbacks(std::move(strip));

    m_message->setObjectName(QStringLiteral("mindLibraryMessage"));
    m_message->setWordWrap(true);
    applyColors();
    m_message->hide();

    m_cards->setObjectName(QStringLiteral("mindLibraryCards"));
    m_cards->setViewMode(QListView::IconMode);
    m_cards->setMovement(QListView::Static);
    m_cards->setResizeMode(QListView::Adjust);
    m_cards->setUniformItemSizes(true);
    m_cards->setSelectionMode(QAbstractItemView::SingleSelection);
    m_cards->setDragEnabled(true);
    m_cards->setDragDropMode(QAbstractItemView::DragOnly);
    m_cards->setDefaultDropAction(Qt::MoveAction);
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setMouseTracking(true);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The scroll bar stands on the translucent chrome: filled, a scroll step does not draw the
    // window's backdrop under it again.
    mindHandleOnlyScrollBar(m_cards);
    mindOpaqueScrollBar(m_cards);
    m_cards->setModel(m_model);
    m_cards->viewport()->installEventFilter(this);
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    auto *delegate = new MindNotebookCardView(m_model, m_window, m_grid, elapsed, m_cards);
    connect(delegate, &QObject::destroyed, [elapsed] { delete elapsed; });
    connect(m_model, &QAbstractItemModel::modelReset, delegate, &MindNotebookCardView::forget);
    connect(m_model, &QAbstractItemModel::dataChanged, delegate, &MindNotebookCardView::forget);
    m_cards->setItemDelegate(delegate);
    setCoverLoader(&MindCoverLoader::shared());
    connect(m_cards, &QListView::clicked, this, [this](const QModelIndex &index) {
        m_clicked = index;
        activate(index, m_cards->viewport()->mapFromGlobal(QCursor::pos()));
    });
    // A click soon after another at the same place comes as a double click, which Qt's view
    // makes no click of. When the first was not on this card while the grid showed (it was on
    // the back button, or on the card before its notebook was opened and left), it is the
    // user's click on the card; otherwise it is the second of a double click, and does nothing.
    connect(m_cards, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index == m_clicked)
            return;
        m_clicked = index;
        activate(index, m_cards->viewport()->mapFromGlobal(QCursor::pos()));
    });

    // Return on the current card opens it as a click does (a double click comes as doubleClicked).
    connect(m_cards, &QListView::activated, this, [this](const QModelIndex &index) {
        if (QGuiApplication::mouseButtons() == Qt::NoButton && index.isValid())
            openCard(index.row(), false);
    });
    // The cards are painted: a screen reader reaches them, and each card's menu, through this.
    MindCardGridAccessible::Actions access;
    access.open = [this](int row) { openCard(row, false); };
    access.hasMenu = [this](int row) {
        return row >= 0 && row < m_model->rowCount() && m_model->cell(row).kind == CellKind::Notebook;
    };
    access.showMenu = [this](int row) { openCard(row, true); };
    MindCardGridAccessible::install(m_cards, std::move(access));
    // Named once its accessible element is the one above: naming it asks for that element.
    m_cards->setAccessibleName(mindText(u"mind.library.title"));

    // The band of a pending cover moves while one is shown.
    m_shimmer->setInterval(50);
    connect(m_shimmer, &QTimer::timeout, m_cards->viewport(), qOverload<>(&QWidget::update));
    // Between scroll steps the cards of the next two screens in the scroll's direction, then of
    // the one behind, are drawn into the kept drawings, a slice a turn: a wheel notch then blits.
    m_drawAhead->setSingleShot(true);
    connect(m_drawAhead, &QTimer::timeout, this, &MindLibraryGridView::drawAhead);
    connect(m_cards->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != m_scrolledTo)
            m_scrollingUp = value < m_scrolledTo;
        m_scrolledTo = value;
        startDrawingAhead(kAfterStepMs);
        m_afterStep = true;
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(8);
    layout->addWidget(m_strip);
    layout->addWidget(m_message);
    layout->addWidget(m_cards, 1);

    connect(m_grid, &MindLibraryGridModel::changed, this, &MindLibraryGridView::rebuild);
    connect(m_window, &MindWindowModel::changed, this, &MindLibraryGridView::rebuild);
    rebuild();
    // On a turn of its own, in the font the grid stands in by then: the cards' first paint does
    // not wait for the font engines of its sizes, nor render the glyphs of its texts.
    QTimer::singleShot(0, this, [this, delegate] {
        delegate->prepareFonts(m_cards->viewport()->font(), m_cards->viewport()->devicePixelRatioF());
    });
}

void MindLibraryGridView::prepareFrame()
{
    if (std::exchange(m_framePending, true))
        return;
    // Once the window's own steps at its show are done: the frame is made in the inks and the
    // size the cards will be painted at.
    TurnPacer::shared().post(this, [this] {
        m_framePending = false;
        if (!m_cards->isVisible())
            return;
        auto *delegate = static_cast<MindNotebookCardView *>(m_cards->itemDelegate());
        delegate->prepareFrame(delegate->cardSize - QSize(kSpacing, kSpacing), m_cards->viewport()->devicePixelRatioF(),
            mindPalette(m_cards), m_cards->viewport()->font());
    });
}

void MindLibraryGridView::applyColors()
{
    // The viewport fills itself with the page colour (its base) rather than by a sheet: a sheet's
    // background leaves the viewport transparent, so each scroll step drew the window's backdrop
    // beneath it again, and Qt could not move the pixels already drawn. Only the base is set, so
    // the rest follows the window's palette.
    QPalette page;
    page.setColor(QPalette::Base, mindPalette(this).color(QPalette::Window));
    m_cards->setPalette(page);
    m_message->setStyleSheet(
        QStringLiteral("color:%1;").arg(MindPaneColors::readable(QColor(0xf8, 0x71, 0x71), mindPalette(this)).name()));
}

void MindLibraryGridView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The light and dark schemes swap the application's palette while the window is open.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void MindLibraryGridView::setCoverLoader(MindCoverLoader *loader)
{
    auto *delegate = static_cast<MindNotebookCardView *>(m_cards->itemDelegate());
    if (delegate->loader)
        disconnect(delegate->loader, nullptr, this, nullptr);
    delegate->loader = loader;
    connect(loader, &MindCoverLoader::loaded, this, [this, delegate] {
        delegate->forget();
        m_cards->viewport()->update();
    });
}

void MindLibraryGridView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_rebuildOnShow)
        rebuild();
    layoutCards();
    if (std::exchange(m_started, true))
        return;
    detach(m_grid->refresh(), QStringLiteral("Mind library refresh"));
}

void MindLibraryGridView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clicked = QPersistentModelIndex();
}

bool MindLibraryGridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cards->viewport() && event->type() == QEvent::Resize)
        layoutCards();
    // The frame's wait after a step counts from the step's paint: a paint that took longer
    // would otherwise be followed at once by a slice, in the same turn as the next notch.
    if (watched == m_cards->viewport() && event->type() == QEvent::Paint && m_afterStep && m_drawAhead->isActive())
        m_drawAhead->start(kAfterStepMs);
    // The turn after this paint, before any notch the user gives on seeing it.
    if (watched == m_cards->viewport() && event->type() == QEvent::Paint && std::exchange(m_aheadAfterPaint, false)) {
        startDrawingAhead(0);
        m_firstSlice = true;
    }
    return QWidget::eventFilter(watched, event);
}

int MindLibraryGridView::keptDrawings() const
{
    return static_cast<MindNotebookCardView *>(m_cards->itemDelegate())->keptDrawings();
}

int MindLibraryGridView::blanksReady() const
{
    return static_cast<MindNotebookCardView *>(m_cards->itemDelegate())->blanksReady();
}

int MindLibraryGridView::framesMade() const
{
    return static_cast<MindNotebookCardView *>(m_cards->itemDelegate())->framesMade();
}

int MindLibraryGridView::cardsDrawn() const
{
    return static_cast<MindNotebookCardView *>(m_cards->itemDelegate())->cardsDrawn();
}

bool MindLibraryGridView::drawingAhead() const
{
    return m_drawAhead->isActive() || m_aheadAfterPaint;
}

void MindLibraryGridView::drawAhead()
{
    m_afterStep = false;
    if (!m_cards->isVisible() || m_model->rowCount() == 0)
        return;
    auto *delegate = static_cast<MindNotebookCardView *>(m_cards->itemDelegate());
    // A pass goes on from where the slice before stopped while the grid has not moved or changed.
    if (m_aheadRows.isEmpty()) {
        const QRect view = m_cards->viewport()->rect();
        const QSize cell = m_cards->gridSize().isValid() ? m_cards->gridSize() : delegate->cardSize;
        // The two screens the scroll goes towards first (below, at the start): a wheel notch moves
        // three rows, more than a short view shows. Then the screen behind.
        const QRect ahead = m_scrollingUp ? QRect(0, -2 * view.height(), view.width(), 2 * view.height())
                                          : QRect(0, view.height(), view.width(), 2 * view.height());
        const QRect behind = view.translated(0, m_scrollingUp ? view.height() : -view.height());
        for (const QRect &band : {ahead, behind}) {
            // A sample a cell's height apart, and one at the band's edge, meets every row it cuts.
            for (int y = band.top(); y < band.bottom() + cell.height(); y += cell.height()) {
                for (int x = cell.width() / 2; x < view.width(); x += cell.width()) {
                    const QModelIndex index = m_cards->indexAt(QPoint(x, std::min(y, band.bottom())));
                    if (index.isValid() && !m_aheadRows.contains(index.row()))
                        m_aheadRows.append(index.row());
                }
            }
        }
        m_aheadNext = 0;
    }
    QElapsedTimer budget;
    budget.start();
    // The painter paints on the viewport in the viewport's font.
    if (!delegate->drawAhead(m_aheadRows, m_aheadNext, delegate->cardSize - QSize(kSpacing, kSpacing),
            m_cards->viewport()->devicePixelRatioF(), mindPalette(m_cards), m_cards->viewport()->font(), budget,
            std::exchange(m_firstSlice, false) ? kFirstSliceMs : kDrawAheadSliceMs))
        m_drawAhead->start(0);
    else
        m_aheadRows.clear();
}

void MindLibraryGridView::startDrawingAhead(std::optional<int> afterMs)
{
    m_afterStep = false;
    m_firstSlice = false;
    m_aheadRows.clear();
    m_aheadAfterPaint = !afterMs;
    if (afterMs)
        m_drawAhead->start(*afterMs);
    else
        m_drawAhead->stop();
}

void MindLibraryGridView::layoutCards()
{
    // As many columns of at least the minimum width as fit, sharing the width.
    // The view wraps a row early when a scroll bar may come, so its room is kept free: taken from
    // the view's whole width, as the view's own layout takes it. The viewport narrows when the bar
    // comes, and the cards were laid out and drawn again at another size at once.
    const int scrollBar = m_cards->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_cards);
    const int available = std::max(kMinCardWidth + kSpacing, m_cards->contentsRect().width() - scrollBar - 4);
    const int columns = std::max(1, available / (kMinCardWidth + kSpacing));
    const int width = available / columns;
    const int cardWidth = width - kSpacing;
    const QSize cell(width, std::max(148, cardWidth * 9 / 16 + kTextAreaHeight) + kSpacing);
    auto *delegate = static_cast<MindNotebookCardView *>(m_cards->itemDelegate());
    // The rows around the view are other ones at another size.
    m_aheadRows.clear();
    const bool sameSize = delegate->cardSize == cell;
    delegate->cardSize = cell;
    // A screen and a half of rows.
    delegate->setTopCells(columns * (m_cards->viewport()->height() * 3 / 2 / cell.height() + 1),
        m_cards->viewport()->devicePixelRatioF());
    if (sameSize)
        return;
    m_cards->setGridSize(cell);
    m_cards->doItemsLayout();
    // The first notebook cards at this size then find their frame made.
    if (m_cards->isVisible())
        prepareFrame();
}

void MindLibraryGridView::rebuild()
{
    // Behind an open notebook the grid is not seen: it catches up when it shows again, and the
    // notebook's open and replies do not wait for it.
    if (!isVisible() && window()->isVisible()) {
        m_rebuildOnShow = true;
        return;
    }
    m_rebuildOnShow = false;
    const MindLibraryTab tab = m_grid->tab();
    const bool withFolders = tab == MindLibraryTab::All || tab == MindLibraryTab::Mine;
    m_strip->setVisible(withFolders);
    if (withFolders)
        m_strip->setFolders(
            m_grid->folders(), m_grid->activeFolderID(), m_window->busy(), text(u"mind.library.folderAll"));
    m_message->setVisible(m_grid->message().has_value());
    m_message->setText(m_grid->message().value_or(QString()));

    // Most changes of the window (busy, a notebook opened, a refresh's same list) leave the
    // notebooks as they were: they are not filtered and sorted again.
    CellsFor wanted {tab == MindLibraryTab::Recommended ? QList<MindClient::Notebook>() : m_window->notebooks(), tab,
        m_grid->query(), m_grid->sort()};
    if (tab != MindLibraryTab::Recommended && m_cellsFor == wanted) {
        if (m_model->setBusy(m_window->busy()))
            startDrawingAhead(kPauseMs);
        return;
    }
    m_cellsFor.reset();
    if (tab != MindLibraryTab::Recommended)
        m_cellsFor = std::move(wanted);
    QList<MindNotebookCardModel::Cell> cells;
    if (withFolders)
        cells.append({CellKind::Create, {}, {}});
    bool pending = false;
    if (tab == MindLibraryTab::Recommended) {
        for (const auto &r : m_grid->recommendations())
            cells.append({CellKind::Recommendation, r.notebook, r.reason.value_or(QString())});
    } else {
        for (const auto &n : MindLibrary::filtered(m_window->notebooks(), tab, m_grid->query(), m_grid->sort())) {
            pending = pending || MindLibrary::coverPending(n);
            cells.append({CellKind::Notebook, n, {}});
        }
    }
    // A refresh that changes nothing leaves the pass of drawing ahead under way.
    const bool filledAnew = !m_model->showsCards();
    if (m_model->setCells(std::move(cells), m_window->busy()))
        startDrawingAhead(filledAnew && m_model->showsCards() ? std::nullopt : std::optional(kPauseMs));
    if (pending)
        m_shimmer->start();
    else
        m_shimmer->stop();
}

QList<QWidget *> MindLibraryGridView::folderChips() const
{
    return m_strip->chips();
}

void MindLibraryGridView::openFolderList(const QList<MindClient::NotebookFolder> &folders)
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mindFolderListSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(text(u"mind.library.folderAll"));
    sheet->resize(360, 480);
    auto *layout = new QVBoxLayout(sheet);
    auto *list = new QListView(sheet);
    list->setObjectName(QStringLiteral("mindFolderList"));
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList labels;
    labels.reserve(folders.size());
    for (const MindClient::NotebookFolder &folder : folders)
        labels.append(MindLibrary::folderLabel(folder));
    list->setModel(new QStringListModel(labels, list));
    layout->addWidget(list);
    connect(list, &QListView::activated, sheet, [this, sheet, folders](const QModelIndex &index) {
        if (!m_window->busy() && index.row() < folders.size())
            m_grid->selectFolder(folders.at(index.row()).id);
        sheet->close();
    });
    sheet->open();
}

void MindLibraryGridView::activate(const QModelIndex &index, const QPoint &pos)
{
    if (!index.isValid())
        return;
    const QRect rect = m_cards->visualRect(index).adjusted(0, 0, -kSpacing, -kSpacing);
    openCard(index.row(), MindNotebookCardView::menuRect(rect).adjusted(-4, -4, 4, 4).contains(pos));
}

void MindLibraryGridView::openCard(int row, bool menu)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const auto &cell = m_model->cell(row);
    if (cell.kind == CellKind::Recommendation) {
        m_window->selectNotebook(cell.notebook.id);
        return;
    }
    if (m_window->busy())
        return;
    if (cell.kind == CellKind::Create) {
        if (m_grid->callbacks().createNotebook)
            detach(m_grid->callbacks().createNotebook(), QStringLiteral("Mind create notebook"));
        return;
    }
    if (menu) {
        const QRect rect = m_cards->visualRect(m_model->index(row)).adjusted(0, 0, -kSpacing, -kSpacing);
        QMenu *shown = cardMenu(cell.notebook, this);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->popup(m_cards->viewport()->mapToGlobal(MindNotebookCardView::menuRect(rect).bottomLeft()));
        return;
    }
    m_window->selectNotebook(cell.notebook.id);
}

} // namespace murmela

#include "moc_MindLibraryGridView.cpp"
