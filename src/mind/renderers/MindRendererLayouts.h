#pragma once

#include <optional>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "mind/records/ArtifactBodyJSON.h"

namespace murmela {

// A timeline's rows: a copy of `events` sorted by date as a file browser sorts names (without
// regard to case, runs of digits by their value), equal dates in their given order.
QList<MindClient::TimelineEvent> mindTimelineOrder(const QList<MindClient::TimelineEvent> &events);

// The wrapping row of chips: left to right, a new row when a chip would pass the right edge,
// the first chip of a row never wrapping. Children keep their ideal sizes.
namespace MindFlowFigures {

// The size for the proposed width; an open width counts as 0, so every chip gets its own row.
QSize size(const QList<QSize> &children, std::optional<int> width, int spacing);
// The top-left corner of each child placed in `bounds`.
QList<QPoint> place(const QList<QSize> &children, const QRect &bounds, int spacing);

} // namespace MindFlowFigures

} // namespace murmela
