#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace murmela {

// The HUD's small symbols, drawn as paths so that they look the same on every desktop. `size`
// is the symbol's point size (its height), `centre` where it sits.
enum class HudGlyph { Mic, MicSlash, Wand, Bolt, Quote, Waveform };

void drawHudGlyph(QPainter &painter, HudGlyph glyph, QPointF centre, double size, const QColor &color);

} // namespace murmela
