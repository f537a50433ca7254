/*
 * Draws grid cells onto pixmaps of their own and blits those, so that a repaint mostly copies
 * finished drawings. paint() hands a cell to drawCard(), which takes facts and a key from
 * lookUp(), searches the two caches with kept(), and on a miss calls draw() and keep().
 * drawAhead() fills the same caches by the same key before the cells come into view, and
 * prepareFonts() and prepareFrame() do the shared work earlier still. Cards with a pending cover
 * bypass the caches because their look depends on the clock. The const methods share mutable
 * state: the current inks, the font key and the per-row lookups, and forget() has to follow a
 * change of the cells or covers.
 */
#include "mind/ui/library/MindNotebookCardView.h"

#include <QFontMetricsF>
#include <QPainter>

#include "foundation/ui/MindBandedPainting.h"
#include "mind/library/MindLibrary.h"
#include "mind/ui/MindUiText.h"
#include "mind/ui/library/MindCoverLoader.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

using mindui::text;

// The model, window, grid and clock are held as bare pointers and must outlive their use here. The
// clock has to be started before the first paint, since elapsed() on an invalid QElapsedTimer is
// undefined. The loader is set separately; until then notebooks show the stub cover.
MindNotebookCardView::MindNotebookCardView(MindNotebookCardModel *model, MindWindowModel *window,
    MindLibraryGridModel *grid, QElapsedTimer *clock, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_window(window)
    , m_grid(grid)
    , m_clock(clock)
{
}

// Works from cardSize, so that has to be set first. A cell of 180 by 148 at ratio 2 counts 360 *
// 296 * 4 / 1024 = 416 KB: 39 cells stay under the floor of 16384 KB, and 40 raise the limit to
// 16640 KB.
void MindNotebookCardView::setTopCells(int cells, qreal ratio)
{
    m_topCells = cells;
    const qint64 kilobytes = qint64(cardSize.width() * ratio) * qint64(cardSize.height() * ratio) * 4 / 1024;
    m_top.setMaxCost(int(std::max<qint64>(16 * 1024, cells * kilobytes)));
}

void MindNotebookCardView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &cell = m_model->cell(index.row());
    // The spacing is part of the cell, at its right and bottom: a cell of 180 by 148 holds a card
    // of 168 by 136. The size given to drawAhead() has to be this smaller one, or its drawings get
    // keys that painting does not look for.
    const QRect card = option.rect.adjusted(0, 0, -kSpacing, -kSpacing);
    if (card.isEmpty())
        return;
    const CardColors &colors = colorsFor(option.widget ? mindPalette(option.widget) : option.palette);
    painter->save();
    // Dimming happens while blitting, not in the drawing, so going busy and back leaves the kept
    // drawings usable. Recommendations stay at full strength.
    const bool disabled = m_model->busy && cell.kind != CellKind::Recommendation;
    if (disabled)
        painter->setOpacity(0.5);
    const qreal ratio = painter->device()->devicePixelRatioF();
    drawCard(painter, card.topLeft(), card.size(), ratio, index.row(), cell, colors);
    painter->restore();
}

void MindNotebookCardView::prepareFonts(const QFont &font, qreal ratio) const
{
    // Measuring a text makes Qt load the font's engine; the width itself is not needed.
    for (int text = 0; text < kCardTexts; ++text)
        QFontMetricsF(cardFont(font, CardText(text))).horizontalAdvance(QStringLiteral("Ag"));
    // The printable ASCII letters, the meta line's dot and the elision's ellipsis, drawn on a
    // surface like a card's (the same glyph format and scale): the glyph caches are the font
    // engine's, which every painter of that format shares.
    QString sample;
    for (char16_t c = 0x21; c < 0x7f; ++c)
        sample.append(QChar(c));
    sample.append(u"\u00B7\u2026");
    // Only the texts that each notebook card has are rendered ahead. The badge and the fonts of
    // the other cells are merely loaded by the loop above.
    for (const CardText text : {CardText::Title, CardText::Meta, CardText::CoverIcon}) {
        const QFont drawn = cardFont(font, text);
        const QFontMetrics metrics(drawn);
        // The surface leaves 4 logical pixels beside the sample and 2 above and below it, matching
        // the position it is drawn at.
        QPixmap surface(QSize(metrics.horizontalAdvance(sample) + 8, metrics.height() + 4) * ratio);
        surface.setDevicePixelRatio(ratio);
        surface.fill(Qt::transparent);
        QPainter onto(&surface);
        onto.setRenderHint(QPainter::Antialiasing);
        onto.setFont(drawn);
        onto.setPen(Qt::white);
        onto.drawText(QPointF(4, 2 + metrics.ascent()), sample);
    }
}

// Does nothing for an empty size. The chip's shade is made under the same mindBandRows() condition
// as paintNotebook() uses it; otherwise that method fills a path and no shade is needed.
void MindNotebookCardView::prepareFrame(
    const QSize &card, qreal ratio, const QPalette &palette, const QFont &font) const
{
    if (card.isEmpty())
        return;
    const Frame &frame = frameFor(card, ratio, colorsFor(palette), font);
    // The chip of a one-letter icon, the most common one.
    if (mindBandRows(ratio) != 0)
        chipShade(frame, QSize(kIconChip, kIconChip), ratio);
}

// `next` moves along in the caller's variable, so a later call with the same list resumes where
// this one stopped. The font must be the one the view's painter will have, because it is part of
// the key.
bool MindNotebookCardView::drawAhead(const QList<int> &rows, qsizetype &next, const QSize &card, qreal ratio,
    const QPalette &palette, const QFont &font, const QElapsedTimer &budget, qint64 budgetMs) const
{
    const CardColors &colors = colorsFor(palette);
    const QDateTime now = m_grid->now();
    // A card is begun only while the longest one of the slice so far still fits.
    qint64 longest = 0;
    for (; next < rows.size(); ++next) {
        // With a budget of 8 ms and a longest card of 3 ms, no card is begun once 5 ms have
        // passed. `longest` starts at zero in each call, so the first card is begun if any time is
        // left and may overrun the budget.
        if (budget.nsecsElapsed() + longest >= budgetMs * 1000000)
            return false;
        const int row = rows.at(next);
        const auto &cell = m_model->cell(row);
        // A drawing of a pending cover would be out of date by the next frame, and drawCard() does
        // not look for one.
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

// The result is a reference into m_looked, good only until another row is looked up or forget()
// runs. The inks are compared through m_colorsKey, not through `colors`, so `colors` must come
// from the latest colorsFor() call.
const MindNotebookCardView::Looked &MindNotebookCardView::lookUp(int row, const MindNotebookCardModel::Cell &cell,
    const QSize &size, qreal ratio, const CardColors &colors, const QFont &font,
    const std::optional<QDateTime> &now) const
{
    Looked &looked = m_looked[row];
    const qint64 at = m_clock->elapsed();
    const QString &fontKeyNow = fontKey(font);
    // An entry looked up at 5000 ms is returned as it stands until 5999 ms and worked out again
    // from 6000 ms. A new entry has an empty key and so never passes. The cell is not compared:
    // without forget(), a row whose notebook changed could show the old one for up to a second.
    if (!looked.key.isEmpty() && at - looked.at < kLookedUpMs && looked.size == size && looked.ratio == ratio
        && looked.palette == m_colorsKey && looked.font == fontKeyNow)
        return looked;
    // The grid is asked for the time only when the entry has to be renewed; drawAhead() passes one
    // time for its whole slice.
    looked.facts = factsOf(cell, now ? *now : m_grid->now());
    looked.key = cacheKey(cell, looked.facts, size, ratio, colors, font);
    looked.at = at;
    looked.size = size;
    looked.ratio = ratio;
    looked.palette = m_colorsKey;
    looked.font = fontKeyNow;
    return looked;
}

// Cells other than notebooks get empty facts. With no usable cover address or no loader, the cover
// stays a null image, which paintNotebook() takes as the sign to draw the stub.
MindNotebookCardView::Facts MindNotebookCardView::factsOf(
    const MindNotebookCardModel::Cell &cell, const QDateTime &now) const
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

// The reference points into the one stored set of inks, so a call with another palette overwrites
// what an earlier reference shows. m_colorsKey changes along with it, which is what makes lookUp()
// notice a new palette.
const MindNotebookCardView::CardColors &MindNotebookCardView::colorsFor(const QPalette &palette) const
{
    if (!m_colors || m_colorsKey != palette.cacheKey()) {
        m_colors.emplace(palette);
        m_colorsKey = palette.cacheKey();
    }
    return *m_colors;
}

void MindNotebookCardView::drawCard(QPainter *painter, const QPoint &at, const QSize &size, qreal ratio, int row,
    const MindNotebookCardModel::Cell &cell, const CardColors &colors) const
{
    // A pending cover's band moves with every frame: that card is drawn afresh each time.
    if (cell.kind == CellKind::Notebook && MindLibrary::coverPending(cell.notebook)) {
        const Facts facts = factsOf(cell, m_grid->now());
        // The drawing is owned here and freed after the blit, as it is not handed to a cache.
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
    // The blit has to come before keep(): QCache takes ownership and deletes at once an object
    // that costs more than the cache's limit, so `drawn` must not be used afterwards.
    mindDrawInBands(painter, at, *drawn);
    keep(looked.key, drawn, row);
}

// Returns a new pixmap that the caller owns. The card lies at its origin, in logical pixels.
QPixmap *MindNotebookCardView::draw(const MindNotebookCardModel::Cell &cell, const Facts &facts, const QSize &size,
    qreal ratio, const CardColors &colors, const QFont &font) const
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
        // The create card has no frame and starts from a clear surface; the pointer stays null for
        // it.
        frame = &frameFor(size, ratio, colors, font);
        QImage blank = cell.kind == CellKind::Notebook ? m_blanks.take() : QImage();
        // A ready blank stands in for a copy of the notebook base and is moved into the pixmap.
        // Without one, the new QPixmap shares the base's pixels until the painter opens on it, and
        // the copy is made then, on this thread.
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

// Both caches are searched because the key does not hold the row: a card that moved across the
// border of the top rows is still found where it was first kept. The lookup also marks the drawing
// as recently used.
QPixmap *MindNotebookCardView::kept(const QString &key) const
{
    QPixmap *drawing = m_drawn.object(key);
    return drawing ? drawing : m_top.object(key);
}

// Takes ownership of `drawn`, which may be deleted before this returns.
void MindNotebookCardView::keep(const QString &key, QPixmap *drawn, int row) const
{
    // The cost is in KB of device pixels at 4 bytes each. A card of 168 by 136 at ratio 2 costs
    // 336 * 272 * 4 / 1024 = 357, so m_drawn with its 49152 KB holds 137 of them. The cost is at
    // least 1, so that tiny drawings count too.
    const int kilobytes = int(qint64(drawn->width()) * drawn->height() * 4 / 1024);
    (row < m_topCells ? m_top : m_drawn).insert(key, drawn, std::max(1, kilobytes));
}

// `frame` may be null only for the create card; the other two kinds dereference it.
void MindNotebookCardView::paintCell(QPainter *painter, const QRect &card, const MindNotebookCardModel::Cell &cell,
    const Facts &facts, const CardColors &colors, const Frame *frame) const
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

// Remembers one font only, so the returned reference changes its text when another font is asked
// for.
const QString &MindNotebookCardView::fontKey(const QFont &font) const
{
    if (m_fontKeyOf != font || m_fontKey.isEmpty()) {
        m_fontKeyOf = font;
        m_fontKey = font.key();
    }
    return m_fontKey;
}

// Whatever a paint method newly shows has to be added here, or cards that differ in it share one
// drawing. The pending state and the dimming are left out since neither is ever part of a kept
// drawing.
QString MindNotebookCardView::cacheKey(const MindNotebookCardModel::Cell &cell, const Facts &facts, const QSize &size,
    qreal ratio, const CardColors &c, const QFont &font) const
{
    QStringList parts {QString::number(int(cell.kind)), QString::number(size.width()), QString::number(size.height()),
        QString::number(ratio), fontKey(font)};
    // The inks go in by value, so two palettes that give the same five colours share their
    // drawings.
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
        // QImage::cacheKey() differs once another cover image arrives, which leads to a new
        // drawing. Badge texts go in as displayed, so a change of language counts as well, and a
        // missing badge leaves an empty part that keeps the others in their places.
        parts << MindLibrary::displayIcon(n) << n.title << facts.meta << QString::number(facts.cover.cacheKey())
              << (MindLibrary::coverFailed(n) ? text(u"mind.cover.failed") : QString())
              << (facts.offlinePack ? text(u"mind.offlinePackBadge") : QString());
        break;
    }
    // The separator is a control character, so that the end of one text does not run into the
    // start of the next and make two different cards look alike.
    return parts.join(QChar(0x1f));
}

void MindNotebookCardView::paintCreate(
    QPainter *p, const QRect &card, const QPainterPath &shape, const CardColors &c) const
{
    p->fillPath(shape, c.inset);
    QPen dashed(QColor(c.cta.red(), c.cta.green(), c.cta.blue(), 190), 1.5);
    // Dash lengths count in pen widths: at 1.5 pixels the dashes are 6 long and the gaps about 4.
    dashed.setDashPattern({4, 2.67});
    p->setPen(dashed);
    p->drawPath(shape);
    // Kept because each setFont() below replaces the painter's font, while cardFont() has to start
    // from the card's own.
    const QFont font = p->font();
    p->setFont(cardFont(font, CardText::CreatePlus));
    p->setPen(c.cta);
    const QRect inner = card.adjusted(12, 12, -12, -12);
    // The three texts are placed around the middle and do not overlap: the plus spans -50 to -10,
    // the title -6 to 14 and the hint 16 to 50. On a card of 168 by 136 the middle is at 67, so
    // they run from 17 to 117.
    p->drawText(QRect(inner.left(), inner.center().y() - 50, inner.width(), 40), Qt::AlignCenter, QStringLiteral("+"));
    p->setFont(cardFont(font, CardText::CreateTitle));
    p->setPen(c.primary);
    p->drawText(
        QRect(inner.left(), inner.center().y() - 6, inner.width(), 20), Qt::AlignCenter, text(u"mind.library.create"));
    p->setFont(cardFont(font, CardText::CreateHint));
    p->setPen(c.muted);
    p->drawText(QRect(inner.left(), inner.center().y() + 16, inner.width(), 34),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text(u"mind.library.createHint"));
}

void MindNotebookCardView::paintRecommendation(QPainter *p, const QRect &card, const Frame &frame,
    const MindNotebookCardModel::Cell &cell, const CardColors &c) const
{
    drawEdge(p, frame);
    const QRect inner = card.adjusted(12, 12, -12, -12);
    const QFont font = p->font();
    p->setFont(cardFont(font, CardText::RecommendationIcon));
    p->setPen(c.primary);
    p->drawText(QRect(inner.left(), inner.top(), inner.width(), 36), Qt::AlignLeft | Qt::AlignVCenter,
        MindLibrary::displayIcon(cell.notebook));
    // The title keeps the icon's pen. Its box ends 82 below the inner top, and the reason starts
    // at 86.
    p->setFont(cardFont(font, CardText::RecommendationTitle));
    p->drawText(QRect(inner.left(), inner.top() + 44, inner.width(), 38), Qt::AlignLeft | Qt::TextWordWrap,
        cell.notebook.title);
    if (!cell.reason.isEmpty()) {
        p->setFont(cardFont(font, CardText::RecommendationReason));
        p->setPen(c.muted);
        p->drawText(
            QRect(inner.left(), inner.top() + 86, inner.width(), 48), Qt::AlignLeft | Qt::TextWordWrap, cell.reason);
    }
}

// Needs the card's own surface with the card at the origin, as draw() provides: the corner mask
// further down removes pixels, which on the view's painter would cut into what lies behind the
// card.
void MindNotebookCardView::paintNotebook(QPainter *p, const QRect &card, const Frame &frame,
    const MindClient::Notebook &n, const Facts &facts, const CardColors &c) const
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
        // One pass takes 1.4 seconds. On a cover 200 wide the band is 110 wide and starts 110 left
        // of it, fully outside; after 700 ms it is at 45, and it ends at 200, just past the right
        // edge. The jump back to the start is therefore not seen.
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
    const QFont font = p->font();
    p->setFont(cardFont(font, CardText::CoverIcon));
    const QString icon = MindLibrary::displayIcon(n);
    const int chip = kIconChip;
    auto width = frame.chipWidths.find(icon);
    // Widths are stored per icon with the frame and measured in the font set just above. An icon
    // 15 wide needs 27 and gets the least width of 34; one 40 wide gets 52.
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
        p->setFont(cardFont(font, CardText::Badge));
        const QString failed = text(u"mind.cover.failed");
        const QRect badge(cover.left() + 6, cover.top() + 6, p->fontMetrics().horizontalAdvance(failed) + 12, 18);
        QPainterPath badgeShape;
        badgeShape.addRoundedRect(badge, 4, 4);
        p->fillPath(badgeShape, QColor(220, 38, 38, 230));
        // The white pen is still the one set for the icon.
        p->drawText(badge, Qt::AlignCenter, failed);
    }
    if (facts.offlinePack) {
        p->setFont(cardFont(font, CardText::Badge));
        const QString badgeText = QStringLiteral("\u2B07 ") + text(u"mind.offlinePackBadge");
        const int width = p->fontMetrics().horizontalAdvance(badgeText) + 16;
        // Ends at the same height as the icon chip, 8 pixels above the cover's bottom edge.
        const QRect badge(cover.right() - 8 - width, cover.bottom() - 8 - 20, width, 20);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, 10, 10);
        p->fillPath(capsule, QColor(255, 255, 255, 60));
        p->setPen(Qt::white);
        p->drawText(badge, Qt::AlignCenter, badgeText);
    }
    // Gives back the pen and font from before the cover. The texts below still derive their fonts
    // from `font`, which was read before the first change.
    p->restore();

    const QRect inner(card.left() + 12, cover.bottom() + 10, card.width() - 24, kTextAreaHeight - 16);
    p->setFont(cardFont(font, CardText::Title));
    p->setPen(c.primary);
    // The 28 pixels at the right are left to the menu glyph. The title ends at 36 and the meta
    // line starts at 40, so the line finds the bare shape behind it, as paintMeta() expects.
    const QRect titleRect(inner.left(), inner.top(), inner.width() - 28, 36);
    // The width limit is that of two lines less 8 pixels: a card 168 wide has a title box of 116
    // and a limit of 224.
    mindDrawElidedWrapped(p, titleRect, n.title, titleRect.width() * 2 - 8);
    // The menu glyph is in the frame's base.
    p->setFont(cardFont(font, CardText::Meta));
    paintMeta(p, QRect(inner.left(), inner.top() + 40, inner.width(), 18), facts.meta, frame, c);
    // Drawn last so that the cover does not hide the edge.
    drawEdge(p, frame);
}

} // namespace murmela
