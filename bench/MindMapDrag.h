#pragma once

#include <algorithm>
#include <utility>

#include <QElapsedTimer>
#include <QList>
#include <QScrollBar>

#include "mind/ui/artifacts/MindMapCanvasView.h"

namespace murmela::bench {

// A mind map of 20,000 nodes: a root, 199 children of it, and the rest a hundred to a parent.
inline QList<MindClient::MindMapNode> twentyThousandMapNodes()
{
    QList<MindClient::MindMapNode> nodes {{QStringLiteral("root"), QStringLiteral("Harbour"), std::nullopt}};
    for (int i = 1; i < 20000; ++i)
        nodes.append({QString::number(i), QStringLiteral("Point %1").arg(i),
            i < 200 ? QStringLiteral("root") : QString::number(i / 100)});
    return nodes;
}

// Forty drag steps of `map`, each painted at once: the median and the longest, in milliseconds.
inline std::pair<double, double> paintedDragSteps(MindMapCanvasView *map)
{
    QList<double> steps;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer step;
        step.start();
        map->dragBy(QSizeF(i % 2 ? 12 : -12, 4));
        map->viewport()->repaint();
        steps.append(double(step.nsecsElapsed()) / 1e6);
    }
    std::sort(steps.begin(), steps.end());
    return {steps.at(steps.size() / 2), steps.last()};
}

} // namespace murmela::bench
