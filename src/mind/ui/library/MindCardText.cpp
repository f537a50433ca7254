#include "mind/ui/library/MindCardText.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace murmela {

namespace {

// Whether one layout of `text`, left to right, is shaped and broken as drawText's and as the
// elision's: no characters drawText replaces (line breaks, tabs, length variants), no soft
// hyphen or object, nothing of right-to-left direction (the elision finds the text's own
// direction, drawText takes the painter's) and no explicit embedding.
bool laysOutAlike(const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            // The two halves in order: arguments are not read in a set order.
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || c == 0x2028 || c == 0x2029 || c == 0xfffc)
            return false;
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

// The lines of `layout` placed as drawText places them in a rectangle of `size`, a line on
// whole pixels below the one before, with as many lines as reach the rectangle's bottom: how
// many, and the height and width of what they cover. The layout has begun; every line of it
// is made, so that its whole width is known at the end.
struct Placed
{
    int lines = 0;
    qreal height = 0;
    qreal width = 0;
};

Placed placeLines(QTextLayout &layout, const QSizeF &size, qreal lineWidth, qreal leading)
{
    Placed placed;
    placed.height = -leading;
    bool full = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        if (full)
            continue;
        placed.height = std::ceil(placed.height + leading);
        line.setPosition(QPointF(0, placed.height));
        placed.height += line.ascent() + line.descent();
        placed.width = std::max(placed.width, line.naturalTextWidth());
        ++placed.lines;
        full = placed.height >= size.height();
    }
    return placed;
}

// Draws the placed lines at `origin`, clipped to `rect` when they reach beyond it.
void drawPlaced(QPainter *painter, const QTextLayout &layout, const Placed &placed, const QRectF &rect,
    const QPointF &origin, const std::function<qreal(const QTextLine &)> &xOf)
{
    const bool clip = !rect.contains(QRectF(origin, QSizeF(placed.width, placed.height)));
    if (clip) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < placed.lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        line.draw(painter, QPointF(xOf(line), origin.y()));
    }
    if (clip)
        painter->restore();
}

// A layout with drawText's options: the painter's direction, alignment done by the caller.
std::unique_ptr<QTextLayout> layoutOf(const QString &text, const QPainter *painter)
{
    auto layout = std::make_unique<QTextLayout>(text, painter->font());
    QTextOption option;
    option.setTextDirection(painter->layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    return layout;
}

} // namespace

void mindDrawElidedWrapped(QPainter *painter, const QRect &rect, const QString &text, int elideWidth)
{
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QFont font = painter->font();
    // A text much wider than the room is elided: spare it the layout that would only tell so.
    const bool likelyElided = qint64(text.size()) * QFontMetrics(font).averageCharWidth() > 2 * qint64(elideWidth);
    if (painter->layoutDirection() == Qt::RightToLeft || likelyElided || !laysOutAlike(text)) {
        painter->drawText(rect, flags, painter->fontMetrics().elidedText(text, Qt::ElideRight, elideWidth));
        return;
    }
    if (text.isEmpty())
        return;
    const std::unique_ptr<QTextLayout> layout = layoutOf(text, painter);
    layout->beginLayout();
    const Placed placed
        = placeLines(*layout, rect.size(), std::max<qreal>(0, rect.width()), QFontMetricsF(font).leading());
    layout->endLayout();
    // The elision keeps a text of one character, or one as wide as the room or narrower.
    if (text.size() > 1 && layout->maximumWidth() > elideWidth) {
        painter->drawText(rect, flags, painter->fontMetrics().elidedText(text, Qt::ElideRight, elideWidth));
        return;
    }
    drawPlaced(painter, *layout, placed, QRectF(rect), QPointF(rect.topLeft()),
        [&rect](const QTextLine &) { return qreal(rect.x()); });
}

QString mindFitMetaLine(const QFontMetrics &metrics, const QString &meta, int width)
{
    if (metrics.horizontalAdvance(meta) <= width)
        return meta;
    const qsizetype cut = meta.lastIndexOf(QStringLiteral(" \u00B7 "));
    const QString last = cut < 0 ? QString() : meta.mid(cut);
    const int room = width - metrics.horizontalAdvance(last);
    // A last part wider than the room is the line elided as a whole.
    if (cut <= 0 || room < metrics.horizontalAdvance(QStringLiteral("…")) * 2)
        return metrics.elidedText(meta, Qt::ElideRight, width);
    return metrics.elidedText(meta.left(cut), Qt::ElideRight, room) + last;
}

MindCenteredGlyphs::MindCenteredGlyphs() = default;
MindCenteredGlyphs::~MindCenteredGlyphs() = default;

void MindCenteredGlyphs::draw(QPainter *painter, const QRect &rect, const QString &text)
{
    if (painter->layoutDirection() == Qt::RightToLeft || text.isEmpty() || !laysOutAlike(text)
        || text.contains(QChar(u' '))) {
        painter->drawText(rect, Qt::AlignCenter, text);
        return;
    }
    if (m_font != painter->font()) {
        m_layouts.clear();
        m_font = painter->font();
    }
    auto found = m_layouts.find(text);
    if (found == m_layouts.end()) {
        // Icons are a grapheme or a short text each; a library of many keeps the last ones.
        if (m_layouts.size() >= 1024)
            m_layouts.clear();
        std::shared_ptr<QTextLayout> layout = layoutOf(text, painter);
        layout->beginLayout();
        placeLines(*layout, QSizeF(rect.size()), 0x01000000, QFontMetricsF(painter->font()).leading());
        layout->endLayout();
        found = m_layouts.insert(text, std::move(layout));
    }
    const QTextLayout &layout = **found;
    Placed placed;
    placed.lines = layout.lineCount();
    for (int i = 0; i < placed.lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        placed.height = line.y() + line.ascent() + line.descent();
        placed.width = std::max(placed.width, line.naturalTextWidth());
    }
    const QRectF within(rect);
    const QPointF origin(
        within.x() + (within.width() - placed.width) / 2, within.y() + (within.height() - placed.height) / 2);
    drawPlaced(painter, layout, placed, within, origin,
        [&within](const QTextLine &line) { return within.x() + (within.width() - line.horizontalAdvance()) / 2; });
}

} // namespace murmela
