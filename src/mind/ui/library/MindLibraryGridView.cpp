#include "mind/ui/library/MindLibraryGridView.h"

#include <memory>
#include <optional>

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/library/MindLibrary.h"
#include "foundation/ui/MindBandedPainting.h"
#include "mind/ui/library/MindCardText.h"
#include "mind/ui/library/MindCoverLoader.h"
#include "mind/ui/library/MindFolderThemePickerSheet.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/ui/library/MindNotebookFolderStrip.h"
#include "mind/ui/MindUiText.h"
#include "mind/ui/library/MindSmartCollectionEditor.h"
#include "mind/window/MindWindowModel.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using mindui::text;

namespace {

const QColor kCtaYellow(0xf5, 0xc5, 0x42);

// The cards' surfaces and ink follow the application's light or dark palette; only what lies on
// a cover stays light on dark.
struct CardColors
{
    QColor inset;
    QColor primary;
    QColor muted;
    QColor border;
    QColor cta;

    explicit CardColors(const QPalette &palette)
        : inset(MindPaneColors::inset(palette))
        , primary(palette.color(QPalette::Text))
        , muted(MindPaneColors::muted(palette))
        , border(MindPaneColors::border(palette))
        , cta(MindPaneColors::readable(kCtaYellow, palette))
    {
    }
};
constexpr int kMinCardWidth = 180;
constexpr int kSpacing = 12;
constexpr int kTextAreaHeight = 78;
// The height of the strip at a card's top that holds its rounded corners.
constexpr int kCornerStrip = 13;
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
// How long the facts and key looked up for a card are taken as they stand.
constexpr qint64 kLookedUpMs = 1000;

enum Role { NotebookRole = Qt::UserRole + 1, KindRole };
static_assert(NotebookRole == MindLibraryGridView::CardIdentifierRole);
enum class CellKind { Create, Notebook, Recommendation };

} // namespace

// Blank notebook cards, copies of the shape a card starts as, made on a worker thread ahead of
// the scroll. Each new card took fresh memory, and its pages faulted in on the main thread as the
// copy touched them, until the kept drawings filled up: with the copy, a third of the drawing of
// a card in the first screens of a scroll.
class CardBlanks
{
public:
    // How many a step of three rows of seven takes, and a few more.
    static constexpr qsizetype kReady = 24;

    // From now on the blanks are copies of `base`; those of another are dropped.
    void setBase(const QImage &base)
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->base = base;
        ++m_shared->generation;
        m_shared->ready.clear();
        makeMore();
    }

    // A blank of the base set last, or a null image when none is ready yet.
    QImage take()
    {
        const QMutexLocker lock(&m_shared->mutex);
        QImage blank;
        if (!m_shared->ready.isEmpty())
            blank = m_shared->ready.takeLast();
        makeMore();
        return blank;
    }

    qsizetype ready() const
    {
        const QMutexLocker lock(&m_shared->mutex);
        return m_shared->ready.size();
    }

private:
    struct Shared
    {
        QMutex mutex;
        QImage base;
        quint64 generation = 0;
        QList<QImage> ready;
        bool making = false;
    };

    // Called with the mutex held.
    void makeMore()
    {
        if (m_shared->making || m_shared->base.isNull() || m_shared->ready.size() >= kReady)
            return;
        m_shared->making = true;
        maker()->start([shared = m_shared] {
            QMutexLocker lock(&shared->mutex);
            while (!shared->base.isNull() && shared->ready.size() < kReady) {
                const QImage base = shared->base;
                const quint64 generation = shared->generation;
                lock.unlock();
                QImage blank = base.copy();
                lock.relock();
                if (generation == shared->generation)
                    shared->ready.append(std::move(blank));
            }
            shared->making = false;
        });
    }

    // One thread at idle priority: the blanks take only time no other thread wants, and the main
    // thread copies the shape itself when none is ready.
    static QThreadPool *maker()
    {
        static QPointer<QThreadPool> pool;
        if (!pool) {
            pool = new QThreadPool(QCoreApplication::instance());
            pool->setMaxThreadCount(1);
            pool->setThreadPriority(QThread::IdlePriority);
        }
        return pool;
    }

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

// The cells of the grid: the create card, then the shown notebooks or the recommendations.
class MindNotebookCardModel final : public QAbstractListModel
{
public:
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
            return c.kind == CellKind::Create ? text(u"mind.library.create") : c.notebook.title;
        // A screen reader says the card's title; the identifier is for finding the card, not for hearing.
        case Qt::AccessibleTextRole:
            return c.kind == CellKind::Create ? text(u"mind.library.create") : c.notebook.title;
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

namespace {

QRect coverRect(const QRect &card)
{
    return QRect(card.left(), card.top(), card.width(), card.width() * 9 / 16);
}

QRect menuRect(const QRect &card)
{
    const QRect cover = coverRect(card);
    return QRect(card.right() - 12 - 24, cover.bottom() + 10, 24, 22);
}

// Paints the cards; covers come from the loader, a pending one gets the moving band.
class CardDelegate final : public QStyledItemDelegate
{
public:
    CardDelegate(MindNotebookCardModel *model, MindWindowModel *window, MindLibraryGridModel *grid,
        QElapsedTimer *clock, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_window(window)
        , m_grid(grid)
        , m_clock(clock)
    {
    }

    MindCoverLoader *loader = nullptr;
    QSize cardSize {kMinCardWidth, 148};

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return cardSize; }
    // The cards of the first rows, where the grid goes back to, whose drawings are kept apart:
    // room is made for all of them at `ratio`, at least the 16 MB the kept top starts with.
    void setTopCells(int cells, qreal ratio)
    {
        m_topCells = cells;
        const qint64 kilobytes = qint64(cardSize.width() * ratio) * qint64(cardSize.height() * ratio) * 4 / 1024;
        m_top.setMaxCost(int(std::max<qint64>(16 * 1024, cells * kilobytes)));
    }

    int keptDrawings() const { return int(m_drawn.count() + m_top.count()); }
    int blanksReady() const { return int(m_blanks.ready()); }
    int cardsDrawn() const { return m_cardsDrawn; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &cell = m_model->cell(index.row());
        const QRect card = option.rect.adjusted(0, 0, -kSpacing, -kSpacing);
        if (card.isEmpty())
            return;
        const CardColors &colors = colorsFor(option.widget ? mindPalette(option.widget) : option.palette);
        painter->save();
        const bool disabled = m_model->busy && cell.kind != CellKind::Recommendation;
        if (disabled)
            painter->setOpacity(0.5);
        const qreal ratio = painter->device()->devicePixelRatioF();
        drawCard(painter, card.topLeft(), card.size(), ratio, index.row(), cell, colors);
        painter->restore();
    }

    // Draws the cards of `rows` from `next` on into the kept drawings, those not kept yet, until
    // `budget` has passed; false when some are left, `next` then the first of them.
    bool drawAhead(const QList<int> &rows, qsizetype &next, const QSize &card, qreal ratio, const QPalette &palette,
        const QFont &font, const QElapsedTimer &budget, qint64 budgetMs) const
    {
        const CardColors &colors = colorsFor(palette);
        const QDateTime now = m_grid->now();
        // A card is begun only while the longest one of the slice so far still fits.
        qint64 longest = 0;
        for (; next < rows.size(); ++next) {
            if (budget.nsecsElapsed() + longest >= budgetMs * 1000000)
                return false;
            const int row = rows.at(next);
            const auto &cell = m_model->cell(row);
            if (cell.kind == CellKind::Notebook && MindLibrary::coverPending(cell.notebook))
                continue;
            const Looked &looked = lookUp(row, cell, card, ratio, colors, font, now);
            if (!kept(looked.key)) {
                const qint64 start = budget.nsecsElapsed();
                keep(looked.key, draw(cell, looked.facts, card, ratio, colors, font), row);
                longest = std::max(longest, budget.nsecsElapsed() - start);
            }
        }
        return true;
    }

private:
    // What a notebook card shows besides its record, looked up once a drawing.
    struct Facts
    {
        QImage cover;
        QString meta;
        bool offlinePack = false;
    };

    // A card's facts and the key of its drawing, as looked up last (`at` by the view's clock).
    struct Looked
    {
        Facts facts;
        QString key;
        qint64 at = 0;
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        QString font;
    };

    // The facts and key of the card in `row`: those looked up in the last second at the same
    // size, ratio, inks and font, while the cells and covers stayed (`forget` drops them). A
    // scroll step and a slice of drawing ahead ask for the cards around the view again and again;
    // the dates the cards show count in days.
    const Looked &lookUp(int row, const MindNotebookCardModel::Cell &cell, const QSize &size, qreal ratio,
        const CardColors &colors, const QFont &font, const std::optional<QDateTime> &now) const
    {
        Looked &looked = m_looked[row];
        const qint64 at = m_clock->elapsed();
        const QString &fontKeyNow = fontKey(font);
        if (!looked.key.isEmpty() && at - looked.at < kLookedUpMs && looked.size == size && looked.ratio == ratio
            && looked.palette == m_colorsKey && looked.font == fontKeyNow)
            return looked;
        looked.facts = factsOf(cell, now ? *now : m_grid->now());
        looked.key = cacheKey(cell, looked.facts, size, ratio, colors, font);
        looked.at = at;
        looked.size = size;
        looked.ratio = ratio;
        looked.palette = m_colorsKey;
        looked.font = fontKeyNow;
        return looked;
    }

public:
    // The cells or a cover changed: every card is looked up again.
    void forget() { m_looked.clear(); }

private:
    Facts factsOf(const MindNotebookCardModel::Cell &cell, const QDateTime &now) const
    {
        Facts facts;
        if (cell.kind != CellKind::Notebook)
            return facts;
        const MindClient::Notebook &n = cell.notebook;
        if (const auto url = MindLibrary::coverURL(n.cover_url); url && loader)
            facts.cover = loader->image(*url);
        facts.meta = MindLibrary::cardMeta(n, now);
        facts.offlinePack = m_window->hasOfflinePack(n.id);
        return facts;
    }

    // The inks of a palette, worked out again only when it changes.
    const CardColors &colorsFor(const QPalette &palette) const
    {
        if (!m_colors || m_colorsKey != palette.cacheKey()) {
            m_colors.emplace(palette);
            m_colorsKey = palette.cacheKey();
        }
        return *m_colors;
    }

    void drawCard(QPainter *painter, const QPoint &at, const QSize &size, qreal ratio, int row,
        const MindNotebookCardModel::Cell &cell, const CardColors &colors) const
    {
        // A pending cover's band moves with every frame: that card is drawn afresh each time.
        if (cell.kind == CellKind::Notebook && MindLibrary::coverPending(cell.notebook)) {
            const Facts facts = factsOf(cell, m_grid->now());
            const std::unique_ptr<QPixmap> drawn(draw(cell, facts, size, ratio, colors, painter->font()));
            mindDrawInBands(painter, at, *drawn);
            return;
        }
        // The others keep their drawing while what they show stays: a scroll step blits them.
        const Looked &looked = lookUp(row, cell, size, ratio, colors, painter->font(), std::nullopt);
        if (const QPixmap *drawing = kept(looked.key)) {
            mindDrawInBands(painter, at, *drawing);
            return;
        }
        QPixmap *drawn = draw(cell, looked.facts, size, ratio, colors, painter->font());
        mindDrawInBands(painter, at, *drawn);
        keep(looked.key, drawn, row);
    }

    QPixmap *draw(const MindNotebookCardModel::Cell &cell, const Facts &facts, const QSize &size, qreal ratio,
        const CardColors &colors, const QFont &font) const
    {
        ++m_cardsDrawn;
        // A card starts as a copy of its filled shape: drawing the shape onto a clear surface
        // gives the same pixels.
        QPixmap *drawn = nullptr;
        const Frame *frame = nullptr;
        if (cell.kind == CellKind::Create) {
            drawn = new QPixmap(size * ratio);
            drawn->setDevicePixelRatio(ratio);
            drawn->fill(Qt::transparent);
        } else {
            frame = &frameFor(size, ratio, colors, font);
            QImage blank = cell.kind == CellKind::Notebook ? m_blanks.take() : QImage();
            if (blank.isNull())
                drawn = new QPixmap(cell.kind == CellKind::Notebook ? frame->notebookBase : frame->base);
            else
                drawn = new QPixmap(QPixmap::fromImage(std::move(blank), Qt::NoFormatConversion));
        }
        QPainter onto(drawn);
        onto.setFont(font);
        paintCell(&onto, QRect(QPoint(0, 0), size), cell, facts, colors, frame);
        return drawn;
    }

    // What the cards of one size, inks and font share: the filled shape (a notebook's with its menu
    // glyph, which lies on the shape alone), its edge, and the shape in black for the cover's top
    // corners. Blitting them spares each card filling and stroking a rounded path, work the
    // painter hands to its threads and waits for, at every card. Beside them the pieces that
    // cards showing the same thing share: a stub cover's gradient of a hue, an icon chip's
    // width and shade, and the meta line with the shape behind it.
    struct Frame
    {
        QString key;
        QPixmap base;
        QPixmap notebookBase;
        QPixmap edge;
        QPixmap corners;
        // The device rows at the top and at the bottom, and the columns at each side between
        // them, that hold the edge; none where it could not be told.
        int edgeRows = 0;
        int edgeColumns = 0;
        mutable QCache<double, QPixmap> stubs {16 * 1024};
        mutable QHash<QString, int> chipWidths;
        mutable QHash<int, QPixmap> chips;
        mutable QCache<QString, QPixmap> metaLines {4 * 1024};
    };

    const Frame &frameFor(const QSize &size, qreal ratio, const CardColors &c, const QFont &font) const
    {
        const QString key = QStringList {QString::number(size.width()), QString::number(size.height()),
            QString::number(ratio), QString::number(c.inset.rgba(), 16), QString::number(c.border.rgba(), 16),
            QString::number(c.muted.rgba(), 16), QString::number(c.primary.rgba(), 16), fontKey(font)}
                                .join(u' ');
        if (m_frame.key == key)
            return m_frame;
        const QPainterPath shape = cardShape(QRect(QPoint(0, 0), size));
        const auto blank = [ratio](const QSize &of) {
            QPixmap pixmap(of * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            return pixmap;
        };
        m_frame.key = key;
        m_frame.base = blank(size);
        m_frame.edge = blank(size);
        m_frame.corners = blank(QSize(size.width(), kCornerStrip));
        m_frame.stubs.clear();
        m_frame.chipWidths.clear();
        m_frame.chips.clear();
        m_frame.metaLines.clear();
        {
            QPainter base(&m_frame.base);
            base.setRenderHint(QPainter::Antialiasing);
            base.fillPath(shape, c.inset);
        }
        m_frame.notebookBase = m_frame.base;
        {
            QPainter base(&m_frame.notebookBase);
            base.setRenderHint(QPainter::Antialiasing);
            base.setFont(titleFont(font));
            base.setPen(c.muted);
            base.drawText(menuRect(QRect(QPoint(0, 0), size)), Qt::AlignCenter, QStringLiteral("\u2026"));
        }
        {
            QPainter edge(&m_frame.edge);
            edge.setRenderHint(QPainter::Antialiasing);
            edge.setPen(QPen(c.border, 1));
            edge.drawPath(shape);
        }
        {
            QPainter corners(&m_frame.corners);
            corners.setRenderHint(QPainter::Antialiasing);
            corners.fillPath(shape, Qt::black);
        }
        measureEdge(m_frame, ratio);
        // A copy of its own: the worker reads it while this one may be painted on.
        m_blanks.setBase(m_frame.notebookBase.toImage().copy());
        return m_frame;
    }

    // Where the edge has ink: whole rows at the top and bottom, whole columns at the sides, in
    // steps of the ratio so that the parts lie on logical pixels. Nothing else may have any.
    static void measureEdge(Frame &frame, qreal ratio)
    {
        frame.edgeRows = 0;
        frame.edgeColumns = 0;
        const int step = int(ratio);
        if (mindBandRows(ratio) == 0)
            return;
        const QImage ink = frame.edge.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int w = ink.width();
        const int h = ink.height();
        const auto inked
            = [&ink](int x, int y) { return qAlpha(reinterpret_cast<const QRgb *>(ink.constScanLine(y))[x]) != 0; };
        int columns = 0;
        for (int x = 0; x < w / 2; ++x) {
            if (inked(x, h / 2) || inked(w - 1 - x, h / 2))
                columns = x + 1;
        }
        int rows = 0;
        for (int y = 0; y < h / 2; ++y) {
            for (int x = columns; x < w - columns; ++x) {
                if (inked(x, y) || inked(x, h - 1 - y)) {
                    rows = y + 1;
                    break;
                }
            }
        }
        columns = (columns + step - 1) / step * step;
        rows = (rows + step - 1) / step * step;
        if (2 * rows >= h || 2 * columns >= w)
            return;
        for (int y = rows; y < h - rows; ++y) {
            for (int x = columns; x < w - columns; ++x) {
                if (inked(x, y))
                    return;
            }
        }
        frame.edgeRows = rows;
        frame.edgeColumns = columns;
    }

    // The edge over a card at the origin: only its rows and columns with ink are blended.
    static void drawEdge(QPainter *p, const Frame &frame)
    {
        const QPixmap &edge = frame.edge;
        const int rows = frame.edgeRows;
        const int columns = frame.edgeColumns;
        if (rows == 0) {
            p->drawPixmap(QPoint(0, 0), edge);
            return;
        }
        const qreal ratio = edge.devicePixelRatio();
        // The side columns in bands too: a blit of a column two pixels wide down the card is
        // handed to the painter's threads, and waited for, like a whole card's.
        const auto part = [&](int x, int y, int width, int height) {
            mindDrawInBands(p, QPointF(x / ratio, y / ratio), edge, QRect(x, y, width, height));
        };
        part(0, 0, edge.width(), rows);
        part(0, edge.height() - rows, edge.width(), rows);
        part(0, rows, columns, edge.height() - 2 * rows);
        part(edge.width() - columns, rows, columns, edge.height() - 2 * rows);
    }

    // The font of a card's title and menu glyph.
    static QFont titleFont(QFont font)
    {
        font.setPixelSize(14);
        font.setBold(false);
        font.setWeight(QFont::Medium);
        return font;
    }

    static QPainterPath cardShape(const QRect &card)
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        return shape;
    }

    QPixmap *kept(const QString &key) const
    {
        QPixmap *drawing = m_drawn.object(key);
        return drawing ? drawing : m_top.object(key);
    }

    void keep(const QString &key, QPixmap *drawn, int row) const
    {
        const int kilobytes = int(qint64(drawn->width()) * drawn->height() * 4 / 1024);
        (row < m_topCells ? m_top : m_drawn).insert(key, drawn, std::max(1, kilobytes));
    }

    // Paints the cell onto its own transparent surface, the card at its origin.
    void paintCell(QPainter *painter, const QRect &card, const MindNotebookCardModel::Cell &cell, const Facts &facts,
        const CardColors &colors, const Frame *frame) const
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (cell.kind) {
        case CellKind::Create:
            paintCreate(painter, card, cardShape(card), colors);
            break;
        case CellKind::Recommendation:
            paintRecommendation(painter, card, *frame, cell, colors);
            break;
        case CellKind::Notebook:
            paintNotebook(painter, card, *frame, cell.notebook, facts, colors);
            break;
        }
        painter->restore();
    }

    // QFont::key() writes the whole font out: every card of a paint asks for the same font.
    const QString &fontKey(const QFont &font) const
    {
        if (m_fontKeyOf != font || m_fontKey.isEmpty()) {
            m_fontKeyOf = font;
            m_fontKey = font.key();
        }
        return m_fontKey;
    }

    // Everything a card's drawing depends on: its texts, its cover, its size and inks.
    QString cacheKey(const MindNotebookCardModel::Cell &cell, const Facts &facts, const QSize &size, qreal ratio,
        const CardColors &c, const QFont &font) const
    {
        QStringList parts {QString::number(int(cell.kind)), QString::number(size.width()),
            QString::number(size.height()), QString::number(ratio), fontKey(font)};
        for (const QColor &ink : {c.inset, c.primary, c.muted, c.border, c.cta})
            parts.append(QString::number(ink.rgba(), 16));
        const MindClient::Notebook &n = cell.notebook;
        switch (cell.kind) {
        case CellKind::Create:
            parts << text(u"mind.library.create") << text(u"mind.library.createHint");
            break;
        case CellKind::Recommendation:
            parts << MindLibrary::displayIcon(n) << n.title << cell.reason;
            break;
        case CellKind::Notebook:
            parts << MindLibrary::displayIcon(n) << n.title << facts.meta << QString::number(facts.cover.cacheKey())
                  << (MindLibrary::coverFailed(n) ? text(u"mind.cover.failed") : QString())
                  << (facts.offlinePack ? text(u"mind.offlinePackBadge") : QString());
            break;
        }
        return parts.join(QChar(0x1f));
    }

    void paintCreate(QPainter *p, const QRect &card, const QPainterPath &shape, const CardColors &c) const
    {
        p->fillPath(shape, c.inset);
        QPen dashed(QColor(c.cta.red(), c.cta.green(), c.cta.blue(), 190), 1.5);
        dashed.setDashPattern({4, 2.67});
        p->setPen(dashed);
        p->drawPath(shape);
        QFont font = p->font();
        font.setPixelSize(32);
        p->setFont(font);
        p->setPen(c.cta);
        const QRect inner = card.adjusted(12, 12, -12, -12);
        p->drawText(
            QRect(inner.left(), inner.center().y() - 50, inner.width(), 40), Qt::AlignCenter, QStringLiteral("+"));
        font.setPixelSize(14);
        font.setBold(true);
        p->setFont(font);
        p->setPen(c.primary);
        p->drawText(QRect(inner.left(), inner.center().y() - 6, inner.width(), 20), Qt::AlignCenter,
            text(u"mind.library.create"));
        font.setPixelSize(11);
        font.setBold(false);
        p->setFont(font);
        p->setPen(c.muted);
        p->drawText(QRect(inner.left(), inner.center().y() + 16, inner.width(), 34),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text(u"mind.library.createHint"));
    }

    void paintRecommendation(QPainter *p, const QRect &card, const Frame &frame,
        const MindNotebookCardModel::Cell &cell, const CardColors &c) const
    {
        drawEdge(p, frame);
        const QRect inner = card.adjusted(12, 12, -12, -12);
        QFont font = p->font();
        font.setPixelSize(28);
        p->setFont(font);
        p->setPen(c.primary);
        p->drawText(QRect(inner.left(), inner.top(), inner.width(), 36), Qt::AlignLeft | Qt::AlignVCenter,
            MindLibrary::displayIcon(cell.notebook));
        font.setPixelSize(14);
        font.setWeight(QFont::Medium);
        p->setFont(font);
        p->drawText(QRect(inner.left(), inner.top() + 44, inner.width(), 38), Qt::AlignLeft | Qt::TextWordWrap,
            cell.notebook.title);
        if (!cell.reason.isEmpty()) {
            font.setPixelSize(12);
            font.setWeight(QFont::Normal);
            p->setFont(font);
            p->setPen(c.muted);
            p->drawText(QRect(inner.left(), inner.top() + 86, inner.width(), 48), Qt::AlignLeft | Qt::TextWordWrap,
                cell.reason);
        }
    }

    // The stub cover of a title's hue, drawn once for the cards of that hue: its gradient is
    // opaque, so a blit gives the pixels a fill would.
    void paintStub(QPainter *p, const QRect &cover, const MindClient::Notebook &notebook, const Frame &frame) const
    {
        const double hue = MindLibrary::stubHueOfTitle(notebook.title);
        const double second = hue + 0.13 - std::floor(hue + 0.13);
        QLinearGradient gradient(cover.topLeft(), cover.bottomRight());
        gradient.setColorAt(0, QColor::fromHsvF(float(hue), 0.55f, 0.42f));
        gradient.setColorAt(1, QColor::fromHsvF(float(second), 0.5f, 0.28f));
        const qreal ratio = p->device()->devicePixelRatio();
        if (cover.topLeft() != QPoint(0, 0) || mindBandRows(ratio) == 0) {
            p->fillRect(cover, gradient);
            return;
        }
        QPixmap *stub = frame.stubs.object(hue);
        if (!stub) {
            stub = new QPixmap(cover.size() * ratio);
            stub->setDevicePixelRatio(ratio);
            QPainter onto(stub);
            onto.setRenderHints(p->renderHints());
            mindFillInBands(&onto, cover, gradient);
            onto.end();
            frame.stubs.insert(hue, stub, std::max(1, int(qint64(stub->width()) * stub->height() * 4 / 1024)));
        }
        mindDrawInBands(p, cover.topLeft(), *stub);
    }

    // The shade behind a cover's icon, of a width, blended as the filled path would be: the
    // path filled onto a clear surface holds the colour at each pixel's coverage.
    const QPixmap &chipShade(const Frame &frame, const QSize &size, qreal ratio) const
    {
        auto found = frame.chips.find(size.width());
        if (found == frame.chips.end()) {
            QPixmap shade(size * ratio);
            shade.setDevicePixelRatio(ratio);
            shade.fill(Qt::transparent);
            QPainter onto(&shade);
            onto.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRect(QPoint(0, 0), size), 8, 8);
            onto.fillPath(shape, QColor(0, 0, 0, 89));
            onto.end();
            found = frame.chips.insert(size.width(), shade);
        }
        return *found;
    }

    // The meta line, drawn once for the cards that show the same one: onto a copy of the shape
    // behind it (the shape alone lies there), put back as it is.
    void paintMeta(QPainter *p, const QRect &line, const QString &meta, const Frame &frame, const CardColors &c) const
    {
        const qreal ratio = p->device()->devicePixelRatio();
        const auto drawLine = [&](QPainter *onto) {
            onto->setPen(c.muted);
            onto->drawText(
                line, Qt::AlignLeft | Qt::AlignVCenter, mindFitMetaLine(onto->fontMetrics(), meta, line.width()));
        };
        if (mindBandRows(ratio) == 0) {
            drawLine(p);
            return;
        }
        // Room around the line for glyphs that reach beyond it.
        const QRect strip = line.adjusted(-4, -3, 4, 3);
        QPixmap *drawn = frame.metaLines.object(meta);
        if (!drawn) {
            drawn = new QPixmap(frame.notebookBase.copy(QRect(strip.topLeft() * ratio, strip.size() * ratio)));
            drawn->setDevicePixelRatio(ratio);
            QPainter onto(drawn);
            onto.setRenderHints(p->renderHints());
            onto.setFont(p->font());
            onto.translate(-strip.topLeft());
            drawLine(&onto);
            onto.end();
            frame.metaLines.insert(meta, drawn, std::max(1, int(qint64(drawn->width()) * drawn->height() * 4 / 1024)));
        }
        const QPainter::CompositionMode mode = p->compositionMode();
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->drawPixmap(strip.topLeft(), *drawn);
        p->setCompositionMode(mode);
    }

    void paintNotebook(QPainter *p, const QRect &card, const Frame &frame, const MindClient::Notebook &n,
        const Facts &facts, const CardColors &c) const
    {
        // The card starts as the frame's notebook base.
        p->save();
        const QRect cover = coverRect(card);
        const QImage &image = facts.cover;
        if (image.isNull()) {
            paintStub(p, cover, n, frame);
        } else {
            // Scaled to fill: the overflow is cut off by the clip.
            const QSize scaled = image.size().scaled(cover.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(cover.center().x() - scaled.width() / 2, cover.center().y() - scaled.height() / 2,
                scaled.width(), scaled.height());
            p->save();
            p->setClipRect(cover, Qt::IntersectClip);
            p->drawImage(target, image);
            p->restore();
        }
        if (MindLibrary::coverPending(n)) {
            p->fillRect(cover, QColor(0, 0, 0, 31));
            const double phase = double(m_clock->elapsed() % 1400) / 1400.0;
            const double band = cover.width() * 0.55;
            const double x = cover.left() - band + phase * (cover.width() + band);
            QLinearGradient shimmer(QPointF(x, 0), QPointF(x + band, 0));
            shimmer.setColorAt(0, QColor(255, 255, 255, 0));
            shimmer.setColorAt(0.5, QColor(255, 255, 255, 89));
            shimmer.setColorAt(1, QColor(255, 255, 255, 0));
            p->fillRect(QRectF(x, cover.top(), band, cover.height()).intersected(cover), shimmer);
        }
        // The cover takes the card's rounded top corners: only a strip is masked, not the whole
        // cover clipped to the card's path.
        p->setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p->drawPixmap(card.topLeft(), frame.corners);
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The icon chip at the bottom-left of the cover.
        QFont font = p->font();
        font.setPixelSize(22);
        p->setFont(font);
        const QString icon = MindLibrary::displayIcon(n);
        const int chip = 22 + 12;
        auto width = frame.chipWidths.find(icon);
        if (width == frame.chipWidths.end())
            width = frame.chipWidths.insert(icon, std::max(chip, p->fontMetrics().horizontalAdvance(icon) + 12));
        const QRect chipRect(cover.left() + 8, cover.bottom() - 8 - chip, *width, chip);
        const qreal ratio = p->device()->devicePixelRatio();
        if (mindBandRows(ratio) != 0) {
            p->drawPixmap(chipRect.topLeft(), chipShade(frame, chipRect.size(), ratio));
        } else {
            QPainterPath chipShape;
            chipShape.addRoundedRect(chipRect, 8, 8);
            p->fillPath(chipShape, QColor(0, 0, 0, 89));
        }
        p->setPen(Qt::white);
        m_icons.draw(p, chipRect, icon);
        if (MindLibrary::coverFailed(n)) {
            font.setPixelSize(10);
            font.setBold(true);
            p->setFont(font);
            const QString failed = text(u"mind.cover.failed");
            const QRect badge(cover.left() + 6, cover.top() + 6, p->fontMetrics().horizontalAdvance(failed) + 12, 18);
            QPainterPath badgeShape;
            badgeShape.addRoundedRect(badge, 4, 4);
            p->fillPath(badgeShape, QColor(220, 38, 38, 230));
            p->drawText(badge, Qt::AlignCenter, failed);
        }
        if (facts.offlinePack) {
            font.setPixelSize(10);
            font.setBold(true);
            p->setFont(font);
            const QString badgeText = QStringLiteral("\u2B07 ") + text(u"mind.offlinePackBadge");
            const int width = p->fontMetrics().horizontalAdvance(badgeText) + 16;
            const QRect badge(cover.right() - 8 - width, cover.bottom() - 8 - 20, width, 20);
            QPainterPath capsule;
            capsule.addRoundedRect(badge, 10, 10);
            p->fillPath(capsule, QColor(255, 255, 255, 60));
            p->setPen(Qt::white);
            p->drawText(badge, Qt::AlignCenter, badgeText);
        }
        p->restore();

        const QRect inner(card.left() + 12, cover.bottom() + 10, card.width() - 24, kTextAreaHeight - 16);
        font.setPixelSize(14);
        font.setBold(false);
        font.setWeight(QFont::Medium);
        p->setFont(font);
        p->setPen(c.primary);
        const QRect titleRect(inner.left(), inner.top(), inner.width() - 28, 36);
        mindDrawElidedWrapped(p, titleRect, n.title, titleRect.width() * 2 - 8);
        // The menu glyph is in the frame's base.
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        p->setFont(font);
        paintMeta(p, QRect(inner.left(), inner.top() + 40, inner.width(), 18), facts.meta, frame, c);
        drawEdge(p, frame);
    }

    MindNotebookCardModel *m_model;
    MindWindowModel *m_window;
    MindLibraryGridModel *m_grid;
    QElapsedTimer *m_clock;
    // The drawn cards, by what they show; about 48 MB of them, the least recently drawn go first.
    mutable QCache<QString, QPixmap> m_drawn {48 * 1024};
    // Those of the first rows apart (a screen and a half), so that a long scroll does not push
    // them out: a jump back to the top blits them.
    mutable QCache<QString, QPixmap> m_top {16 * 1024};
    int m_topCells = 0;
    mutable int m_cardsDrawn = 0;
    mutable QFont m_fontKeyOf;
    mutable QString m_fontKey;
    mutable Frame m_frame;
    // The cover icons' glyphs, shaped once for the cards' font.
    mutable MindCenteredGlyphs m_icons;
    mutable CardBlanks m_blanks;
    mutable QHash<int, Looked> m_looked;
    mutable std::optional<CardColors> m_colors;
    mutable qint64 m_colorsKey = 0;
};

bool askQuestion(QWidget *parent, const QString &question, const QString &action)
{
    QMessageBox box(QMessageBox::Warning, text(u"mind.library.delete"), question, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(action, QMessageBox::DestructiveRole);
    box.addButton(text(u"mind.library.cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(box.buttons().last()));
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

MindLibraryGridView::MindLibraryGridView(MindWindowModel *window, MindDetailPaneCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_grid(new MindLibraryGridModel(std::move(callbacks), this))
    , m_model(new MindNotebookCardModel(this))
    , m_strip(new MindNotebookFolderStrip)
    , m_message(plainLabel())
    , m_cards(new QListView)
    , m_shimmer(new QTimer(this))
    , m_drawAhead(new QTimer(this))
    , m_confirm(askQuestion)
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
    auto *delegate = new CardDelegate(m_model, m_window, m_grid, elapsed, m_cards);
    connect(delegate, &QObject::destroyed, [elapsed] { delete elapsed; });
    connect(m_model, &QAbstractItemModel::modelReset, delegate, &CardDelegate::forget);
    connect(m_model, &QAbstractItemModel::dataChanged, delegate, &CardDelegate::forget);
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
    auto *delegate = static_cast<CardDelegate *>(m_cards->itemDelegate());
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
    return static_cast<CardDelegate *>(m_cards->itemDelegate())->keptDrawings();
}

int MindLibraryGridView::blanksReady() const
{
    return static_cast<CardDelegate *>(m_cards->itemDelegate())->blanksReady();
}

int MindLibraryGridView::cardsDrawn() const
{
    return static_cast<CardDelegate *>(m_cards->itemDelegate())->cardsDrawn();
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
    auto *delegate = static_cast<CardDelegate *>(m_cards->itemDelegate());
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
    auto *delegate = static_cast<CardDelegate *>(m_cards->itemDelegate());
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
    const auto &cell = m_model->cell(index.row());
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
    const QRect rect = m_cards->visualRect(index).adjusted(0, 0, -kSpacing, -kSpacing);
    if (menuRect(rect).adjusted(-4, -4, 4, 4).contains(pos)) {
        QMenu *menu = cardMenu(cell.notebook, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_cards->viewport()->mapToGlobal(menuRect(rect).bottomLeft()));
        return;
    }
    m_window->selectNotebook(cell.notebook.id);
}

QMenu *MindLibraryGridView::cardMenu(const MindClient::Notebook &notebook, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mindCardMenu"));
    QPointer<MindLibraryGridView> self(this);
    auto run = [self](QCoro::Task<void> (MindLibraryGridModel::*op)(MindClient::Notebook), MindClient::Notebook n) {
        return [self, op, n] {
            if (self)
                detach((self->m_grid->*op)(n), QStringLiteral("Mind card action"));
        };
    };
    menu->addAction(text(u"mind.library.open"), this, [this, id = notebook.id] { m_window->selectNotebook(id); });
    if (m_grid->tab() == MindLibraryTab::Archived) {
        menu->addAction(text(u"mind.library.unarchive"), this,
            [this, notebook] { detach(m_grid->archiveNotebook(notebook, false), QStringLiteral("Mind unarchive")); });
    } else {
        menu->addAction(text(u"mind.library.rename"), this, [this, notebook] { openRenameSheet(notebook); });
        menu->addAction(text(notebook.pinned.value_or(false) ? u"mind.library.unpin" : u"mind.library.pin"), this,
            run(&MindLibraryGridModel::togglePin, notebook));
        menu->addAction(text(u"mind.library.duplicate"), this, run(&MindLibraryGridModel::duplicateNotebook, notebook));
        menu->addAction(text(u"mind.library.move"), this, [this, notebook] { openMoveSheet(notebook); });
        menu->addAction(text(u"mind.library.analyze"), this, [this, notebook] { openAnalyze(notebook); });
        menu->addAction(text(u"mind.library.archive"), this,
            [this, notebook] { detach(m_grid->archiveNotebook(notebook, true), QStringLiteral("Mind archive")); });
    }
    menu->addSeparator();
    menu->addAction(text(u"mind.library.delete"), this, [this, notebook] { confirmDelete(notebook); });
    return menu;
}

void MindLibraryGridView::confirmDelete(const MindClient::Notebook &notebook)
{
    // Deleting takes the notebook's sources with it on the service: the user confirms by name.
    const QString question = AppLanguageStore::fillPlaceholders(text(u"mind.library.deleteConfirm"), {notebook.title});
    if (!m_confirm(this, question, text(u"mind.library.deleteConfirmButton")))
        return;
    if (m_grid->callbacks().deleteNotebook)
        detach(m_grid->callbacks().deleteNotebook(notebook.id), QStringLiteral("Mind delete notebook"));
}

void MindLibraryGridView::openRenameSheet(const MindClient::Notebook &notebook)
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mindRenameSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(text(u"mind.library.renameTitle"));
    sheet->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *heading = plainLabel(text(u"mind.library.renameTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *field = new QLineEdit(notebook.title);
    field->setPlaceholderText(text(u"mind.notebookTitlePlaceholder"));
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(text(u"mind.library.cancel"));
    auto *save = new QPushButton(text(u"mind.library.save"));
    save->setObjectName(QStringLiteral("mindRenameSave"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    auto update = [this, field, save] { save->setEnabled(!field->text().trimmed().isEmpty() && !m_window->busy()); };
    update();
    connect(field, &QLineEdit::textChanged, save, update);
    connect(m_window, &MindWindowModel::changed, save, update);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QPointer<QDialog> guard(sheet);
    connect(save, &QPushButton::clicked, sheet, [this, sheet, field, notebook, guard] {
        MindClient::Notebook copy = notebook;
        copy.title = field->text().trimmed();
        auto task = [](MindDetailPaneCallbacks callbacks, MindClient::Notebook copy,
                        QPointer<QDialog> guard) -> QCoro::Task<void> {
            if (callbacks.renameNotebook) {
                auto pendingRenameNotebook = callbacks.renameNotebook(copy);
                co_await std::move(pendingRenameNotebook);
            }
            if (guard)
                guard->accept();
        };
        detach(task(m_grid->callbacks(), copy, guard), QStringLiteral("Mind rename"));
        Q_UNUSED(sheet);
    });
    sheet->open();
}

void MindLibraryGridView::openMoveSheet(const MindClient::Notebook &notebook)
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mind-move-notebook-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(text(u"mind.library.moveTitle"));
    sheet->setFixedWidth(380);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    auto *heading = plainLabel(text(u"mind.library.moveTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(plainLabel(notebook.title));
    auto *hint = plainLabel(text(u"mind.library.moveHint"));
    hint->setEnabled(false);
    layout->addWidget(hint);
    auto *rows = new QListWidget;
    rows->setObjectName(QStringLiteral("mindMoveRows"));
    rows->setMinimumHeight(180);
    rows->setMaximumHeight(280);
    const auto targets = MindLibrary::moveRows(m_grid->folders(), text(u"mind.library.folderAll"));
    for (const auto &row : targets)
        rows->addItem(row.label);
    rows->setEnabled(!m_window->busy());
    layout->addWidget(rows);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *cancel = new QPushButton(text(u"mind.library.cancel"));
    footer->addWidget(cancel);
    layout->addLayout(footer);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QPointer<QDialog> guard(sheet);
    connect(rows, &QListWidget::itemClicked, sheet, [this, rows, targets, notebook, guard](QListWidgetItem *item) {
        if (m_window->busy())
            return;
        rows->setEnabled(false);
        auto task = [](QPointer<MindLibraryGridModel> grid, MindClient::Notebook n, std::optional<QString> folder,
                        QPointer<QDialog> guard) -> QCoro::Task<void> {
            if (grid) {
                auto pendingMoveNotebook = grid->moveNotebook(n, folder);
                co_await std::move(pendingMoveNotebook);
            }
            if (guard)
                guard->accept();
        };
        detach(task(m_grid, notebook, targets.at(rows->row(item)).folderID, guard), QStringLiteral("Mind move"));
    });
    sheet->open();
}

void MindLibraryGridView::openAnalyze(const MindClient::Notebook &notebook)
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mindAnalyzeSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(notebook.title);
    sheet->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(sheet);
    auto *heading = plainLabel(notebook.title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *progress = new QProgressBar;
    progress->setRange(0, 0);
    layout->addWidget(progress);
    auto *result = plainLabel();
    result->setWordWrap(true);
    result->hide();
    layout->addWidget(result);
    auto *close = new QPushButton(text(u"mind.library.close"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, sheet, &QDialog::accept);
    sheet->open();
    QPointer<QLabel> shown(result);
    QPointer<QProgressBar> bar(progress);
    auto task = [](QPointer<MindLibraryGridModel> grid, QString id, QPointer<QLabel> shown,
                    QPointer<QProgressBar> bar) -> QCoro::Task<void> {
        if (!grid)
            co_return;
        auto pendingAnalyzeNotebook = grid->analyzeNotebook(id);
        const auto analysis = co_await std::move(pendingAnalyzeNotebook);
        if (!analysis || !shown || !bar)
            co_return;
        auto n = [](std::optional<qint64> v) { return QString::number(v.value_or(0)); };
        QString lines = AppLanguageStore::fillPlaceholders(text(u"mind.library.analyzeTotals"),
            {n(analysis->source_total), n(analysis->source_ready), n(analysis->source_pending),
                n(analysis->source_failed)});
        if (analysis->cover_status)
            lines += u'\n'
                + AppLanguageStore::fillPlaceholders(text(u"mind.library.analyzeCover"), {*analysis->cover_status});
        shown->setText(lines);
        shown->show();
        bar->hide();
    };
    detach(task(m_grid, notebook.id, shown, bar), QStringLiteral("Mind analyse"));
}

void MindLibraryGridView::openThemePicker(const MindClient::NotebookFolder &folder)
{
    QPointer<MindLibraryGridView> self(this);
    auto running = std::make_shared<bool>(false);
    // Each action runs on the folder the sheet opened for; the sheet stays open, busy, until the
    // service answered, whatever the answer.
    auto run = [self, running](QPointer<MindFolderThemePickerSheet> *sheet,
                   std::function<QCoro::Task<void>(MindLibraryGridModel *)> call) {
        if (!self || *running)
            return;
        *running = true;
        if (*sheet)
            (*sheet)->setBusy(true);
        auto task = [](QPointer<MindLibraryGridModel> grid, QPointer<MindFolderThemePickerSheet> shown,
                        std::function<QCoro::Task<void>(MindLibraryGridModel *)> call) -> QCoro::Task<void> {
            if (grid) {
                // Held in a local: g++ 12 destroys temporaries inside co_await twice.
                QCoro::Task<void> change = call(grid.data());
                co_await std::move(change);
            }
            if (shown)
                shown->accept();
        };
        detach(task(self->m_grid, *sheet, std::move(call)), QStringLiteral("Mind folder theme"));
    };
    auto holder = std::make_shared<QPointer<MindFolderThemePickerSheet>>();
    const QString id = folder.id;
    MindFolderThemePickerSheet::Actions actions;
    actions.onPick = [run, holder, id](QString themeID) {
        run(holder.get(), [id, themeID](MindLibraryGridModel *grid) { return grid->applyFolderTheme(id, themeID); });
    };
    actions.onAuto = [run, holder, id] {
        run(holder.get(), [id](MindLibraryGridModel *grid) { return grid->autoFolderTheme(id); });
    };
    actions.onRegenerate = [run, holder, id] {
        run(holder.get(), [id](MindLibraryGridModel *grid) { return grid->regenerateFolderTheme(id); });
    };
    auto *sheet = new MindFolderThemePickerSheet(
        folder.name, m_grid->folderThemes(), folder.theme_id, m_window->busy(), std::move(actions), this);
    *holder = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Refilled once the signal that changed the grid is over: a tile being pressed may be behind it.
    connect(
        m_grid, &MindLibraryGridModel::changed, sheet, [this, sheet] { sheet->setThemes(m_grid->folderThemes()); },
        Qt::QueuedConnection);
    connect(m_window, &MindWindowModel::changed, sheet, [this, sheet, running] {
        if (!*running)
            sheet->setBusy(m_window->busy());
    });
    detach(m_grid->loadFolderThemes(), QStringLiteral("Mind folder themes"));
    sheet->open();
}

} // namespace murmela

#include "moc_MindLibraryGridView.cpp"
