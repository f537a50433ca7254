#pragma once

#include <QColor>
#include <QList>

namespace murmela {

// Readable text colours for the application's own windows, which keep a text's hue: a toned
// label stays red, amber or green while it is made to read. (The Mind window follows its own
// fixed rule, MindColorContrast::readable.)
namespace ReadableInk {

// `requested` when its worst contrast over `backgrounds` (those of opacity 0.5 or more; a
// translucent text colour is first laid over each) reaches `minimum`; otherwise the requested
// colour pushed towards white or black until it does, or, when even that falls short, whichever
// of white and black reads best. Never fails; with no background to measure it answers `requested`.
QColor nearest(const QList<QColor> &backgrounds, const QColor &requested, double minimum);

} // namespace ReadableInk

} // namespace murmela
