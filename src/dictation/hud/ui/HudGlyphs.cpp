/*
 * Draws the HUD's symbols from fixed coordinates in a small box whose y axis points down. The
 * entry point moves and scales the painter, then one branch per symbol builds its paths and
 * strokes or fills them in the caller's colour. The painter's state is saved first and restored
 * last, so branches can change pen and brush without affecting the caller.
 */
#include "dictation/hud/ui/HudGlyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace murmela {

namespace {

// Each glyph is drawn in a 12 x 12 box centred on the origin, then scaled to `size`.
void drawMic(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The corner radius is half the width, which rounds both ends into half circles.
    painter.drawRoundedRect(QRectF(-2.2, -6, 4.4, 7.6), 2.2, 2.2);
    QPen pen(color, 1.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath cradle;
    cradle.moveTo(-4, -0.8);
    cradle.cubicTo(-4, 4.4, 4, 4.4, 4, -0.8);
    painter.drawPath(cradle);
    // The cradle's curve is lowest at y = 3.1, so a stem starting at 3.3 overlaps its 1.2 wide
    // stroke and leaves no gap.
    painter.drawLine(QPointF(0, 3.3), QPointF(0, 6));
}

void drawStroked(QPainter &painter, const QColor &color, const QPainterPath &path, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

void drawHudGlyph(QPainter &painter, HudGlyph glyph, QPointF centre, double size, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    // Scaling after the move keeps the centre in the caller's units. Pen widths scale too: at size
    // 24 a 1.2 pen paints 2.4 wide.
    painter.scale(size / 12, size / 12);
    switch (glyph) {
    case HudGlyph::Mic:
        drawMic(painter, color);
        break;
    case HudGlyph::MicSlash: {
        drawMic(painter, color);
        QPainterPath slash;
        slash.moveTo(-5.5, -5.5);
        slash.lineTo(5.5, 5.5);
        drawStroked(painter, color, slash, 1.4);
        break;
    }
    case HudGlyph::Wand: {
        QPainterPath wand;
        wand.moveTo(-5, 5);
        wand.lineTo(2, -2);
        drawStroked(painter, color, wand, 1.6);
        QPainterPath stars;
        // Each star is a plus sign with arms of 1.3. The moves between strokes keep the three
        // apart within one path.
        for (const QPointF at : {QPointF(3.5, -4.5), QPointF(-1.5, -4.8), QPointF(4.8, 0.8)}) {
            stars.moveTo(at + QPointF(-1.3, 0));
            stars.lineTo(at + QPointF(1.3, 0));
            stars.moveTo(at + QPointF(0, -1.3));
            stars.lineTo(at + QPointF(0, 1.3));
        }
        drawStroked(painter, color, stars, 0.9);
        break;
    }
    case HudGlyph::Bolt: {
        QPainterPath ring;
        // Radius 5.5 plus half of the 1.0 pen reaches 6, exactly the edge of the box.
        ring.addEllipse(QPointF(0, 0), 5.5, 5.5);
        drawStroked(painter, color, ring, 1.0);
        QPainterPath bolt;
        // Every corner has its opposite through the origin, such as (-3.6, 0.6) and (3.6, -0.6),
        // so moving one means moving the other to keep the bolt balanced.
        bolt.moveTo(-3.6, 0.6);
        bolt.lineTo(-0.6, -2.4);
        bolt.lineTo(0.4, -0.4);
        bolt.lineTo(3.6, -0.6);
        bolt.lineTo(0.6, 2.4);
        bolt.lineTo(-0.4, 0.4);
        bolt.closeSubpath();
        // Stroking the ring left its pen and an empty brush set, so both are replaced before the
        // fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(bolt);
        break;
    }
    case HudGlyph::Quote: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const double x : {-3.0, 2.0}) {
            painter.drawEllipse(QPointF(x, -2.5), 1.7, 1.7);
            QPainterPath tail;
            tail.moveTo(x + 1.6, -2.3);
            tail.quadTo(x + 1.4, 0.6, x - 1.2, 1.4);
            drawStroked(painter, color, tail, 1.0);
            painter.setPen(Qt::NoPen);
        }
        QPainterPath lines;
        lines.moveTo(-5, 4);
        lines.lineTo(5, 4);
        drawStroked(painter, color, lines, 1.0);
        break;
    }
    case HudGlyph::Waveform: {
        QPainterPath wave;
        const double heights[] = {2, 5, 9, 6, 10, 4, 7, 3};
        for (int i = 0; i < 8; ++i) {
            // Eight bars 1.5 apart run from -5.25 to 5.25, centred on the origin. The 0.9 pen
            // leaves gaps of 0.6, and the loop's bound must match the number of heights.
            const double x = -5.25 + 1.5 * i;
            wave.moveTo(x, -heights[i] / 2);
            wave.lineTo(x, heights[i] / 2);
        }
        drawStroked(painter, color, wave, 0.9);
        break;
    }
    }
    painter.restore();
}

} // namespace murmela
