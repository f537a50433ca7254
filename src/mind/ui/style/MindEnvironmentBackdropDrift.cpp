#include "mind/ui/style/MindEnvironmentBackdropDrift.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QImage>

#include "mind/ui/style/MindEnvironmentBackdrop.h"

namespace murmela {

namespace backdrop_detail {

namespace {

// Rows of a glow's mask taken together when telling where a frame changes: fewer, larger
// rectangles drew faster than ones that follow the rim closely.
constexpr int kMaskBandRows = 32;

} // namespace

QPoint glowTopLeft(QSize size, QSize glow, QPointF offset)
{
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    return (centre + offset - QPointF(glow.width() / 2.0, glow.height() / 2.0)).toPoint();
}

GlowRims glowRims(const QPixmap &glow)
{
    GlowRims rims;
    if (glow.isNull())
        return rims;
    const QImage image = glow.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width(), height = image.height();
    const QRgb full = reinterpret_cast<const QRgb *>(image.constScanLine(height / 2))[width / 2];
    for (int top = 0; top < height; top += kMaskBandRows) {
        const int rows = std::min(kMaskBandRows, height - top);
        int outerLeft = width, outerRight = -1, innerLeft = 0, innerRight = width - 1;
        for (int y = top; y < top + rows; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            int first = 0;
            while (first < width && row[first] == 0)
                ++first;
            int last = width - 1;
            while (last >= first && row[last] == 0)
                --last;
            outerLeft = std::min(outerLeft, first);
            outerRight = std::max(outerRight, last);
            // The full run through the middle column; none when the middle is not full there.
            int left = width / 2, right = width / 2;
            if (full == 0 || row[left] != full) {
                innerLeft = width;
                innerRight = -1;
                continue;
            }
            while (left > 0 && row[left - 1] == full)
                --left;
            while (right < width - 1 && row[right + 1] == full)
                ++right;
            innerLeft = std::max(innerLeft, left);
            innerRight = std::min(innerRight, right);
        }
        if (outerLeft <= outerRight)
            rims.outer += QRect(outerLeft, top, outerRight - outerLeft + 1, rows);
        if (innerLeft <= innerRight)
            rims.inner += QRect(innerLeft, top, innerRight - innerLeft + 1, rows);
    }
    return rims;
}

} // namespace backdrop_detail

using backdrop_detail::glowTopLeft;

namespace {

// The most a frame lets the glows go: one that faint is not seen to jump.
constexpr int kLongestStep = 48;

// How far a pixel of a glow (premultiplied) going from `before` to `now` moves a channel of an
// opaque colour beneath, whose channels are at most `under` (0 to 1) of full: laid over a channel
// c, a pixel makes s + c (1 - a), so a change of s and a makes one of ds - c da, at its largest
// for c = 0 or the brightest.
double shadeChange(QRgb now, QRgb before, double under)
{
    const int alpha = int(qAlpha(now)) - int(qAlpha(before));
    double most = 0;
    for (const int channel : {qRed(now) - qRed(before), qGreen(now) - qGreen(before), qBlue(now) - qBlue(before)})
        most = std::max({most, double(std::abs(channel)), std::abs(channel - alpha * under)});
    return most;
}

// The most a shade of `glow` changes where it moves by `move`, over a colour whose channels are
// at most `brightest`. Looked at in a strip along the move through the disc's middle, where the
// round glow's rim lies across the move and changes fastest.
double mostShadeChange(const QImage &glow, QPoint move, int brightest)
{
    constexpr int kStripHalfWidth = 8;
    const double length = std::hypot(move.x(), move.y());
    if (glow.isNull() || length == 0)
        return 0;
    const int width = glow.width(), height = glow.height();
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height ? reinterpret_cast<const QRgb *>(glow.constScanLine(y))[x]
                                                           : QRgb(0);
    };
    const double under = std::clamp(brightest, 0, 255) / 255.0;
    const QPointF along(move.x() / length, move.y() / length), across(-along.y(), along.x());
    const QPointF centre(width / 2.0, height / 2.0);
    // Only the rim changes: from the middle row, how far from the centre it starts and ends.
    const int middle = width / 2;
    const QRgb full = at(middle, height / 2);
    int rimStart = 0;
    while (rimStart < middle && at(middle + rimStart, height / 2) == full)
        ++rimStart;
    int rimEnd = width - middle;
    while (rimEnd > rimStart && at(middle + rimEnd, height / 2) == 0)
        --rimEnd;
    const int slack = int(std::ceil(length)) + kStripHalfWidth + 2;
    const int nearest = std::max(0, rimStart - slack), farthest = rimEnd + slack;
    double most = 0;
    for (const int side : {1, -1}) {
        for (int t = nearest; t <= farthest; ++t) {
            for (int s = -kStripHalfWidth; s <= kStripHalfWidth; ++s) {
                const QPoint p = (centre + along * (side * t) + across * s).toPoint();
                most = std::max(most, shadeChange(at(p.x(), p.y()), at(p.x() - move.x(), p.y() - move.y()), under));
            }
        }
    }
    return most;
}

} // namespace

int MindEnvironmentBackdrop::placesPerLeg(const MindBackdropCache &cache)
{
    struct Glow
    {
        QImage image;
        QPointF (*offset)(QSizeF, double);
        double way = 0;
    };
    std::vector<Glow> glows;
    for (const auto &[pixmap, offset] : {std::pair {&cache.accentGlow, &MindBackdropModel::accentOffset},
             std::pair {&cache.yellowGlow, &MindBackdropModel::yellowOffset}}) {
        if (pixmap->isNull())
            continue;
        const QPointF gone = offset(cache.size, 1) - offset(cache.size, 0);
        glows.push_back({pixmap->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), offset,
            std::hypot(gone.x(), gone.y())});
    }
    // A first count from the row through each glow's middle, then as many more as the whole
    // pixels the places fall on ask for (at most as many again).
    int first = 0;
    for (const Glow &glow : glows) {
        if (glow.way > 0)
            first = std::max(first, int(std::ceil(glow.way / oneShadeStep(glow.image, cache.brightest))));
    }
    if (first == 0)
        return 0;
    const auto fine = [&](int places) {
        for (const Glow &glow : glows) {
            // The moves from one place to the next differ only by their rounding.
            std::vector<QPoint> moves;
            for (int k = 0; k < places; ++k) {
                const QSize side = glow.image.size();
                const QPoint move = glowTopLeft(cache.size, side, glow.offset(cache.size, double(k + 1) / places))
                    - glowTopLeft(cache.size, side, glow.offset(cache.size, double(k) / places));
                if (std::find(moves.begin(), moves.end(), move) == moves.end())
                    moves.push_back(move);
            }
            for (const QPoint move : moves) {
                if (mostShadeChange(glow.image, move, cache.brightest) > 1)
                    return false;
            }
        }
        return true;
    };
    int places = first;
    while (!fine(places) && places < 2 * first)
        ++places;
    return places;
}

int MindEnvironmentBackdrop::oneShadeStep(const QImage &glow, int brightest)
{
    if (glow.isNull())
        return 0;
    const QImage image = glow.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The disc is round: along the row through its middle it changes fastest.
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(image.height() / 2));
    const int width = image.width();
    const auto at = [&](int x) { return x >= 0 && x < width ? row[x] : QRgb(0); };
    const double under = std::clamp(brightest, 0, 255) / 255.0;
    int step = 0;
    for (int d = 1; d <= kLongestStep; ++d) {
        double most = 0;
        for (int x = 0; x < width + d && most <= 1; ++x)
            most = std::max(most, shadeChange(at(x), at(x - d), under));
        if (most > 1)
            break;
        step = d;
    }
    return std::clamp(step, 1, kLongestStep);
}

QRegion MindEnvironmentBackdrop::changedBetween(const MindBackdropCache &cache, double from, double to)
{
    const QSize size = cache.size;
    QRegion changed;
    const auto glow
        = [&](const QPixmap &pixmap, const QRegion &outer, const QRegion &inner, QPointF (*offset)(QSizeF, double)) {
              if (pixmap.isNull())
                  return;
              const QPoint a = glowTopLeft(size, pixmap.size(), offset(size, from));
              const QPoint b = glowTopLeft(size, pixmap.size(), offset(size, to));
              if (a == b)
                  return;
              changed += (outer.translated(a) + outer.translated(b)) - (inner.translated(a) & inner.translated(b));
          };
    glow(cache.accentGlow, cache.accentOuter, cache.accentInner, &MindBackdropModel::accentOffset);
    glow(cache.yellowGlow, cache.yellowOuter, cache.yellowInner, &MindBackdropModel::yellowOffset);
    return changed & QRect(QPoint(0, 0), size);
}

} // namespace murmela
