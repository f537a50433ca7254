// What the notebook cards of one size share, drawn once: the frame, the stub covers, the chips
// and meta lines, and the blank cards made ahead.
#include "mind/ui/library/MindNotebookCardView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include "foundation/ui/MindBandedPainting.h"
#include "mind/library/MindLibrary.h"
#include "mind/ui/MindPanePieces.h"

namespace murmela {

namespace {

const QColor kCtaYellow(0xf5, 0xc5, 0x42);

} // namespace

MindNotebookCardView::CardColors::CardColors(const QPalette &palette)
    : inset(MindPaneColors::inset(palette))
    , primary(palette.color(QPalette::Text))
    , muted(MindPaneColors::muted(palette))
    , border(MindPaneColors::border(palette))
    , cta(MindPaneColors::readable(kCtaYellow, palette))
{
}

// Replaces the picture the blanks are copied from and drops those copied from the old one, under a
// single lock, so that take() cannot hand out an outdated blank.
void MindNotebookCardView::CardBlanks::setBase(const QImage &base)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->base = base;
    // A copy under way in the worker remembers the number it started with; once this has moved on,
    // that copy is discarded instead of joining the new ones.
    ++m_shared->generation;
    m_shared->ready.clear();
    makeMore();
}

// Hands over one finished blank and orders a replacement. The result is a null image when none is
// ready: this does not wait for a copy to be made, so the caller has to cope without one.
QImage MindNotebookCardView::CardBlanks::take()
{
    const QMutexLocker lock(&m_shared->mutex);
    QImage blank;
    if (!m_shared->ready.isEmpty())
        blank = m_shared->ready.takeLast();
    makeMore();
    return blank;
}

qsizetype MindNotebookCardView::CardBlanks::ready() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->ready.size();
}

// Must be called with the mutex held, as both callers do: it reads the shared state and sets
// `making`, which keeps a second job from being started beside a running one.
void MindNotebookCardView::CardBlanks::makeMore()
{
    if (m_shared->making || m_shared->base.isNull() || m_shared->ready.size() >= kReady)
        return;
    m_shared->making = true;
    // The job works through its own copy of m_shared and does not touch this object.
    maker()->start([shared = m_shared] {
        QMutexLocker lock(&shared->mutex);
        while (!shared->base.isNull() && shared->ready.size() < kReady) {
            // This handle keeps the pixels alive if setBase() swaps the base while the lock is
            // open.
            const QImage base = shared->base;
            const quint64 generation = shared->generation;
            // Copying a whole card is the slow part, so it runs unlocked and take() is not held up
            // by it.
            lock.unlock();
            QImage blank = base.copy();
            lock.relock();
            if (generation == shared->generation)
                shared->ready.append(std::move(blank));
        }
        // Still under the lock that saw the loop end, so a take() that follows finds the flag down
        // and can start the next job.
        shared->making = false;
    });
}

// The pool belongs to the application object and dies with it; the QPointer then reads null, and a
// later call makes a new pool instead of using a dead one.
QThreadPool *MindNotebookCardView::CardBlanks::maker()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        pool->setThreadPriority(QThread::IdlePriority);
    }
    return pool;
}

// The cover spans the card's width at 16:9, rounded down: a card 250 wide gets 250 * 9 / 16 = 140
// rows.
QRect MindNotebookCardView::coverRect(const QRect &card)
{
    return QRect(card.left(), card.top(), card.width(), card.width() * 9 / 16);
}

// QRect::right() and bottom() name the last pixel inside. For a card 240 wide at the origin the
// cover ends at row 134, so this starts at x = 239 - 36 = 203 and y = 144. The ellipsis is painted
// into this same rectangle by frameFor().
QRect MindNotebookCardView::menuRect(const QRect &card)
{
    const QRect cover = coverRect(card);
    return QRect(card.right() - 12 - 24, cover.bottom() + 10, 24, 22);
}

// Keeps one frame and redraws it when the key differs. The returned reference is to that single
// frame, so a later call with another size, ratio, colour or font changes what it refers to.
// Whatever is painted into the frame has to be part of the key, or a stale picture stays in use.
const MindNotebookCardView::Frame &MindNotebookCardView::frameFor(
    const QSize &size, qreal ratio, const CardColors &c, const QFont &font) const
{
    const QString key = QStringList {QString::number(size.width()), QString::number(size.height()),
        QString::number(ratio), QString::number(c.inset.rgba(), 16), QString::number(c.border.rgba(), 16),
        QString::number(c.muted.rgba(), 16), QString::number(c.primary.rgba(), 16), fontKey(font)}
                            .join(u' ');
    if (m_frame.key == key)
        return m_frame;
    ++m_framesMade;
    const QPainterPath shape = cardShape(QRect(QPoint(0, 0), size));
    // The pixmap holds device pixels, yet painters on it count in card units once its ratio is
    // set: 240 by 200 at ratio 2 is 480 by 400 pixels.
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
    // These pieces were drawn for the old size, colours or font, and their own keys do not mention
    // those.
    m_frame.stubs.clear();
    m_frame.chipWidths.clear();
    m_frame.chips.clear();
    m_frame.metaLines.clear();
    {
        QPainter base(&m_frame.base);
        base.setRenderHint(QPainter::Antialiasing);
        base.fillPath(shape, c.inset);
    }
    // Starts from the plain card; the ellipsis goes onto this one alone, so `base` stays without a
    // menu sign.
    m_frame.notebookBase = m_frame.base;
    {
        QPainter base(&m_frame.notebookBase);
        base.setRenderHint(QPainter::Antialiasing);
        base.setFont(cardFont(font, CardText::Title));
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
        // Only the top kCornerStrip rows fit in: opaque inside the rounded shape, clear outside
        // its corners.
        QPainter corners(&m_frame.corners);
        corners.setRenderHint(QPainter::Antialiasing);
        corners.fillPath(shape, Qt::black);
    }
    measureEdge(m_frame, ratio);
    // A copy of its own: the worker reads it while this one may be painted on.
    m_blanks.setBase(m_frame.notebookBase.toImage().copy());
    return m_frame;
}

// Finds how much of the outline picture holds ink, so that drawEdge() can leave out the empty
// middle. Both counts are in device pixels, and both stay 0, meaning "draw it whole", unless every
// check below passes.
void MindNotebookCardView::measureEdge(Frame &frame, qreal ratio)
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
    // The middle row crosses the straight sides and not the corner curves, so it gives the
    // thickness of the side lines.
    int columns = 0;
    for (int x = 0; x < w / 2; ++x) {
        if (inked(x, h / 2) || inked(w - 1 - x, h / 2))
            columns = x + 1;
    }
    // The side columns are left out here; otherwise their ink would count in every row. What
    // remains is the top and bottom lines with the curves, down to where these run into the sides.
    int rows = 0;
    for (int y = 0; y < h / 2; ++y) {
        for (int x = columns; x < w - columns; ++x) {
            if (inked(x, y) || inked(x, h - 1 - y)) {
                rows = y + 1;
                break;
            }
        }
    }
    // Rounded up to whole steps: with a step of 2, three columns become (3 + 1) / 2 * 2 = 4.
    columns = (columns + step - 1) / step * step;
    rows = (rows + step - 1) / step * step;
    if (2 * rows >= h || 2 * columns >= w)
        return;
    // Ink left in the middle would be missing from the four bands, so one such pixel keeps the
    // whole picture in use.
    for (int y = rows; y < h - rows; ++y) {
        for (int x = columns; x < w - columns; ++x) {
            if (inked(x, y))
                return;
        }
    }
    frame.edgeRows = rows;
    frame.edgeColumns = columns;
}

void MindNotebookCardView::drawEdge(QPainter *p, const Frame &frame)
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
    // The sides cover just the rows between top and bottom. Overlapping bands would blend the
    // half-transparent edge pixels twice.
    part(0, 0, edge.width(), rows);
    part(0, edge.height() - rows, edge.width(), rows);
    part(0, rows, columns, edge.height() - 2 * rows);
    part(edge.width() - columns, rows, columns, edge.height() - 2 * rows);
}

QFont MindNotebookCardView::cardFont(QFont font, CardText text)
{
    // Pixels, so that the cards' layout holds at any desktop font size; the icons and the plus
    // keep the weight of the font the card is painted in.
    struct Look
    {
        int pixels;
        std::optional<QFont::Weight> weight;
    };
    const Look look = [text]() -> Look {
        switch (text) {
        case CardText::CreatePlus:
            return {32, std::nullopt};
        case CardText::CreateTitle:
            return {14, QFont::Bold};
        case CardText::CreateHint:
            return {11, QFont::Normal};
        case CardText::RecommendationIcon:
            return {28, std::nullopt};
        case CardText::RecommendationTitle:
            return {14, QFont::Medium};
        case CardText::RecommendationReason:
            return {12, QFont::Normal};
        case CardText::CoverIcon:
            return {22, std::nullopt};
        case CardText::Badge:
            return {10, QFont::Bold};
        case CardText::Title:
            return {14, QFont::Medium};
        case CardText::Meta:
            return {12, QFont::Normal};
        }
        return {12, std::nullopt};
    }();
    font.setPixelSize(look.pixels);
    if (look.weight)
        font.setWeight(*look.weight);
    return font;
}

// The half-pixel inset centres a pen of width 1 on the outermost pixels: on a card 240 wide the
// path runs from 0.5 to 239.5 and the line fills 0 to 1 and 239 to 240, uncut by the card's edge.
QPainterPath MindNotebookCardView::cardShape(const QRect &card)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    return shape;
}

void MindNotebookCardView::paintStub(
    QPainter *p, const QRect &cover, const MindClient::Notebook &notebook, const Frame &frame) const
{
    const double hue = MindLibrary::stubHueOfTitle(notebook.title);
    // Keeps the fraction, so the second hue wraps round the colour circle: 0.95 + 0.13 = 1.08
    // becomes 0.08. fromHsvF takes no hue above 1.
    const double second = hue + 0.13 - std::floor(hue + 0.13);
    QLinearGradient gradient(cover.topLeft(), cover.bottomRight());
    gradient.setColorAt(0, QColor::fromHsvF(float(hue), 0.55f, 0.42f));
    gradient.setColorAt(1, QColor::fromHsvF(float(second), 0.5f, 0.28f));
    const qreal ratio = p->device()->devicePixelRatio();
    // The kept stub is painted in the cover's own coordinates, which match the pixmap's only when
    // the cover starts at the origin.
    if (cover.topLeft() != QPoint(0, 0) || mindBandRows(ratio) == 0) {
        p->fillRect(cover, gradient);
        return;
    }
    // Kept by hue, not by title: titles that give the same hue share one picture.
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

const QPixmap &MindNotebookCardView::chipShade(const Frame &frame, const QSize &size, qreal ratio) const
{
    // Width alone is the key, so chips drawn with one frame must share a height and ratio; another
    // height would get the shade of the first.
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

// Draws the meta line, or reuses its picture from the frame. Pictures are kept by text alone, so
// with one frame the line's rectangle and the painter's font have to stay the same, and the
// painter's origin must be the card's corner.
void MindNotebookCardView::paintMeta(
    QPainter *p, const QRect &line, const QString &meta, const Frame &frame, const CardColors &c) const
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
        // The strip begins as a cut of the card's own background, so the glyphs are smoothed
        // against the right colour. copy() counts device pixels, hence the ratio: at 2, a strip at
        // x = 8 is cut from 16.
        drawn = new QPixmap(frame.notebookBase.copy(QRect(strip.topLeft() * ratio, strip.size() * ratio)));
        drawn->setDevicePixelRatio(ratio);
        QPainter onto(drawn);
        onto.setRenderHints(p->renderHints());
        onto.setFont(p->font());
        // drawLine works in card coordinates; the shift brings them into the strip.
        onto.translate(-strip.topLeft());
        drawLine(&onto);
        onto.end();
        frame.metaLines.insert(meta, drawn, std::max(1, int(qint64(drawn->width()) * drawn->height() * 4 / 1024)));
    }
    const QPainter::CompositionMode mode = p->compositionMode();
    // The strip already contains the background, so it replaces the pixels beneath instead of
    // blending with them. The mode is put back for whatever is painted next.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawPixmap(strip.topLeft(), *drawn);
    p->setCompositionMode(mode);
}

} // namespace murmela
