#pragma once

#include <QImage>

#include "mind/chat/MindArtifactParse.h"

class QPainter;

namespace murmela::MindChatChartImage {

// The chart in a 360 × 200 frame drawn at twice the scale: 720 × 400 pixels, whatever its points.
QImage render(const MindArtifactParse::ChartSpec &chart);
// The rendered chart as PNG bytes; empty when it cannot be encoded.
QByteArray png(const MindArtifactParse::ChartSpec &chart);
// Draws the chart into `frame` as the chart view does: a pie for "pie", a line for "line", bars
// for every other kind, under its title and over its caption.
void paint(QPainter &painter, const QRectF &frame, const MindArtifactParse::ChartSpec &chart);

} // namespace murmela::MindChatChartImage
