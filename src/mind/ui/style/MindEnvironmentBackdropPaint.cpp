#include "mind/ui/style/MindEnvironmentBackdrop.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include "base/TurnPacer.h"
#include "foundation/ui/MindBandedPainting.h"
#include "mind/ui/style/MindTextureLayer.h"
#include "mind/style/MindTheme.h"
#include "mind/ui/style/MindEnvironmentBackdropDrift.h"

namespace murmela {

using backdrop_detail::GlowRims;
using backdrop_detail::glowRims;
using backdrop_detail::glowTopLeft;

namespace {

// Three box passes come close to a Gaussian; run on a small copy, the blur costs little.
// `Channels` bytes a pixel, each blurred alone: 4 for a picture, 1 for a coverage.
template <int Channels> void boxBlur(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<uchar> line(std::size_t(std::max(w, h)) * Channels);
    // A sum divided by the window as a product: exact for sums below 2^32 / window, and a
    // division for each channel of each pixel of six passes was most of the blur's time.
    const quint64 reciprocal = (quint64(1) << 32) / quint64(2 * radius + 1) + 1;
    const auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        const qsizetype step = horizontal ? qsizetype(Channels) : stride;
        for (int o = 0; o < outer; ++o) {
            uchar *const first = horizontal ? bits + o * stride : bits + o * qsizetype(Channels);
            for (int i = 0; i < inner; ++i)
                std::memcpy(&line[std::size_t(i) * Channels], first + i * step, Channels);
            int sum[Channels] = {};
            const auto add = [&](int i, int sign) {
                if (i < 0 || i >= inner)
                    return;
                const uchar *p = &line[std::size_t(i) * Channels];
                for (int c = 0; c < Channels; ++c)
                    sum[c] += sign * int(p[c]);
            };
            for (int i = -radius; i < radius; ++i)
                add(i, 1);
            for (int i = 0; i < inner; ++i) {
                add(i + radius, 1);
                uchar *out = first + i * step;
                for (int c = 0; c < Channels; ++c)
                    out[c] = uchar((quint64(sum[c]) * reciprocal) >> 32);
                add(i - radius, -1);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

// The image under a scale of `scale`, blurred by `blur` points and scaled back up to `size`.
QImage blurred(const QImage &source, double blur, QSize size)
{
    constexpr double scale = 0.25;
    QImage small = source.scaled(QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    small = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    boxBlur<4>(small, int(std::lround(blur * scale / 2)));
    return small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage backgroundPicture(const QString &path, QSize size, QPointF position, double blur)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Fill the area, cut at the chosen unit point.
    const QSize covered = image.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    image = image.scaled(covered, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint origin(
        int((covered.width() - size.width()) * position.x()), int((covered.height() - size.height()) * position.y()));
    image = image.copy(QRect(origin, size));
    return blur > 0 ? blurred(image, blur, size) : image;
}

bool sameModel(const MindBackdropModel &a, const MindBackdropModel &b)
{
    return a.page == b.page && a.inset == b.inset && a.accent == b.accent && a.glowStrength == b.glowStrength
        && a.texture == b.texture && a.textureIntensity == b.textureIntensity && a.showImage == b.showImage
        && a.imageDim == b.imageDim && a.imageBlur == b.imageBlur && a.imagePosition == b.imagePosition;
}

// The page, the own picture and the gradient: the base before its texture.
QImage laidCanvas(QSize size, const MindBackdropModel &model, const QString &imagePath, MindBackdropCache &cache)
{
    // Opaque by its format: the texture's blend below asks for an opaque canvas.
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(model.page);
    {
        QPainter painter(&canvas);
        const QRectF area(QPointF(0, 0), size);
        if (model.showImage) {
            // Decoded and blurred once for its file, size, place and blur: a preview only redraws.
            const QFileInfo file(imagePath);
            const QString key = QStringLiteral("%1|%2|%3x%4|%5,%6|%7")
                                    .arg(imagePath, file.lastModified().toString(Qt::ISODateWithMs))
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(model.imagePosition.x())
                                    .arg(model.imagePosition.y())
                                    .arg(model.imageBlur);
            if (key != cache.pictureKey) {
                cache.pictureKey = key;
                cache.picture = backgroundPicture(imagePath, size, model.imagePosition, model.imageBlur);
            }
            const QImage &picture = cache.picture;
            if (!picture.isNull()) {
                painter.setOpacity(0.35);
                painter.drawImage(QPointF(0, 0), picture);
                painter.fillRect(area, QColor::fromRgbF(0, 0, 0, float(model.imageDim)));
                painter.setOpacity(1);
            }
        }
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        QColor accent = model.accent;
        accent.setAlphaF(0.10f);
        QColor inset = model.inset;
        inset.setAlphaF(0.85f);
        gradient.setColorAt(0, model.page);
        gradient.setColorAt(1.0 / 3, accent);
        gradient.setColorAt(2.0 / 3, inset);
        gradient.setColorAt(1, model.page);
        painter.fillRect(area, gradient);
    }
    return canvas;
}

QPixmap texturedBase(QImage canvas, const MindBackdropModel &model, MindBackdropCache &cache)
{
    if (model.texture && model.textureIntensity > 0) {
        // The texture always lies on the dark canvas here.
        MindEnvironmentBackdrop::softLightTiled(canvas, MindTextureLayer::tile(*model.texture),
            model.textureIntensity * MindTextures::baseOpacity(*model.texture));
    }
    // What a glow's faint rim may lighten: the brighter what lies under it, the more a change of
    // its coverage shows.
    int brightest = 0;
    for (int y = 0; y < canvas.height() && brightest < 255; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            brightest = std::max({brightest, qRed(row[x]), qGreen(row[x]), qBlue(row[x])});
    }
    cache.brightest = brightest;
    return QPixmap::fromImage(std::move(canvas));
}

// What `widget` and the widgets in it paint over wholly, where they show within `clip`; its
// parent's origin is at `offset`. A widget with an effect may show what is beneath it, with all
// in it.
QRegion opaqueIn(const QWidget *widget, QPoint offset, const QRect &clip)
{
    if (widget->isWindow() || widget->isHidden() || widget->graphicsEffect() || !widget->mask().isEmpty())
        return {};
    const QRect place = widget->geometry().translated(offset) & clip;
    if (place.isEmpty())
        return {};
    const QBrush fill = widget->palette().brush(widget->backgroundRole());
    if (widget->testAttribute(Qt::WA_OpaquePaintEvent)
        || (widget->autoFillBackground() && fill.style() != Qt::NoBrush && fill.isOpaque()))
        return place;
    QRegion covered;
    for (QObject *child : widget->children()) {
        if (auto *inner = qobject_cast<QWidget *>(child))
            covered += opaqueIn(inner, offset + widget->pos(), place);
    }
    return covered;
}

} // namespace

void MindEnvironmentBackdrop::paintEvent(QPaintEvent *event)
{
    // A scroll or a change in a pane repaints the window's stack down to here: what the opaque
    // panes cover they paint over again.
    QRegion shows = event->region();
    if (QWidget *parent = parentWidget()) {
        const QObjectList &siblings = parent->children();
        // Those after it stand above it.
        for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
            if (auto *widget = qobject_cast<QWidget *>(siblings.at(i)))
                shows -= opaqueIn(widget, -pos(), rect());
        }
    }
    if (shows.isEmpty())
        return;
    QPainter painter(this);
    const MindBackdropModel look = model();
    // Drawn off screen before its window shows (the window's first frame made ready), it draws
    // the page alone: the glows and the texture are made once it is shown, never for a window
    // that a start builds and shows later, or never.
    if (!isVisible()) {
        for (const QRect &part : shows)
            painter.fillRect(part, look.page);
        return;
    }
    // A repaint while the pieces are still being made, a turn each (the palette the panes take
    // as the window shows), shows the page again instead of making the rest of them at once.
    if (m_piecesInLine) {
        for (const QRect &part : shows)
            painter.fillRect(part, look.page);
        return;
    }
    if (m_plainFrameNext) {
        m_plainFrameNext = false;
        if (m_cache.size != size() || !m_cache.model) {
            // Blurring the glows and laying the texture take about two frames: the window's first
            // paint, which a key press may be waiting behind, shows the page, the next turns make
            // the pieces, a turn each, and the frame after them the whole look.
            for (const QRect &part : shows)
                painter.fillRect(part, look.page);
            makePiecesLater();
            return;
        }
    }
    // A rectangle at a time, each drawing only its own part of the pixmaps: the whole pixmaps
    // under a clip of each rectangle were most of a frame's time.
    for (const QRect &part : shows)
        paintFrame(painter, size(), look, m_drift, m_cache, part);
}

QImage MindEnvironmentBackdrop::glowMask(double diameter, double blur)
{
    constexpr double scale = 0.25;
    const double margin = 2 * blur;
    const int side = int(std::ceil(diameter + 2 * margin));
    if (side <= 0)
        return {};
    const int smallSide = std::max(1, int(side * scale));
    QImage small(QSize(smallSide, smallSide), QImage::Format_Alpha8);
    small.fill(0);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(margin * scale, margin * scale, diameter * scale, diameter * scale));
    }
    boxBlur<1>(small, int(std::lround(blur * scale / 2)));

    // The disc is round, so its blurred coverage is read once along the row through its centre,
    // a sixteenth of a small pixel apart, and laid out by distance at full size: scaling the whole
    // small copy up smoothly took most of a new size's time.
    const double centre = (margin + diameter / 2) * scale - 0.5;
    const auto coverage = [&](double x, double y) {
        const auto at = [&](int px, int py) -> double {
            if (px < 0 || py < 0 || px >= smallSide || py >= smallSide)
                return 0;
            return small.constScanLine(py)[px];
        };
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy)
            + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    };
    constexpr int kSteps = 16;
    const int reach = int(std::ceil(smallSide * std::numbers::sqrt2)) + 2;
    std::vector<uchar> profile(std::size_t(reach * kSteps + 1));
    for (std::size_t i = 0; i < profile.size(); ++i)
        profile[i] = uchar(std::clamp(int(coverage(centre + double(i) / kSteps, centre) + 0.5), 0, 255));

    QImage mask(QSize(side, side), QImage::Format_Alpha8);
    const double ratio = double(smallSide) / side;
    // Distances in steps of the profile, squared: along a row only the column's part changes.
    std::vector<float> across(static_cast<std::size_t>(side));
    for (int x = 0; x < side; ++x) {
        const double dx = ((x + 0.5) * ratio - 0.5 - centre) * kSteps;
        across[std::size_t(x)] = float(dx * dx);
    }
    const int last = int(profile.size()) - 1;
    // Most of the disc is its full middle or clear outside: only the rim between is looked up.
    int flat = 0;
    while (flat < last && profile[std::size_t(flat + 1)] == profile[0])
        ++flat;
    int clear = last;
    while (clear > 0 && profile[std::size_t(clear - 1)] == 0)
        --clear;
    const auto middle = float(flat) * float(flat);
    const auto outside = profile[std::size_t(last)] == 0 ? float(clear + 1) * float(clear + 1) : 1e30f;
    for (int y = 0; y < side; ++y) {
        const double dy = ((y + 0.5) * ratio - 0.5 - centre) * kSteps;
        const auto down = float(dy * dy);
        uchar *row = mask.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const float squared = across[std::size_t(x)] + down;
            if (squared < middle)
                row[x] = profile[0];
            else if (squared > outside)
                row[x] = 0;
            else
                row[x] = profile[std::size_t(std::min(int(std::sqrt(squared) + 0.5f), last))];
        }
    }
    return mask;
}

QPixmap MindEnvironmentBackdrop::tinted(const QImage &mask, const QColor &color)
{
    if (mask.isNull() || color.alpha() == 0)
        return {};
    const QImage coverage = mask.convertToFormat(QImage::Format_Alpha8);
    // A coverage makes one pixel of the colour: a table of 256 does the whole glow.
    const QRgb colour = qPremultiply(color.rgba());
    std::array<QRgb, 256> shades {};
    for (int a = 0; a < 256; ++a) {
        const auto part = [a](int channel) { return (channel * a + 127) / 255; };
        shades[std::size_t(a)]
            = qRgba(part(qRed(colour)), part(qGreen(colour)), part(qBlue(colour)), part(qAlpha(colour)));
    }
    QImage image(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *from = coverage.constScanLine(y);
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = shades[from[x]];
    }
    return QPixmap::fromImage(std::move(image));
}

void MindEnvironmentBackdrop::softLightTiled(QImage &canvas, const QImage &tile, double opacity)
{
    if (canvas.isNull() || tile.isNull() || opacity <= 0)
        return;
    Q_ASSERT(canvas.format() == QImage::Format_RGB32);
    const QImage source = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The painter's measure of an opacity for a whole span.
    const int alpha = (255 * std::clamp(int(std::lround(opacity * 256)), 0, 256)) >> 8;
    // Over an opaque canvas soft light makes of a channel of value d a value that depends on d
    // and on the source's pull 2s - sa alone (s premultiplied): every result is one of 511 x 256,
    // worked out once in the painter's own integers with the opacity in them, and a pixel is
    // three lookups. The painter's own blend took as long as all the rest of a new size.
    std::vector<uchar> results(std::size_t(511) * 256);
    for (int pull = -255; pull <= 255; ++pull) {
        uchar *row = &results[std::size_t(pull + 255) * 256];
        for (int d = 0; d < 256; ++d) {
            int lit;
            if (pull < 0)
                lit = (d * 65025 + d * pull * (255 - d)) / 65025;
            else if (4 * d <= 255)
                lit = (d * 65025 + 255 * pull * ((((16 * d - 12 * 255) * d + 3 * 65025) * d) / 65025)) / 65025;
            else
                lit = (d * 65025 + 255 * pull * (int(std::sqrt(double(d * 255))) - d)) / 65025;
            // The painter's mix of the blend and the canvas by the opacity, rounded as it does.
            int mixed = lit * alpha + d * (255 - alpha);
            mixed = (mixed + (mixed >> 8) + 0x80) >> 8;
            row[d] = uchar(std::clamp(mixed, 0, 255));
        }
    }
    // Per pixel of the tile, where each channel's results start.
    struct Pull
    {
        quint32 red, green, blue;
    };
    const int tileWidth = source.width(), tileHeight = source.height();
    std::vector<Pull> pulls(std::size_t(tileWidth) * std::size_t(tileHeight));
    for (int y = 0; y < tileHeight; ++y) {
        const auto *pattern = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < tileWidth; ++x) {
            const QRgb pixel = pattern[x];
            const auto start = [&](int channel) { return quint32(2 * channel - qAlpha(pixel) + 255) << 8; };
            pulls[std::size_t(y) * std::size_t(tileWidth) + std::size_t(x)]
                = {start(qRed(pixel)), start(qGreen(pixel)), start(qBlue(pixel))};
        }
    }
    const uchar *table = results.data();
    const int width = canvas.width();
    for (int y = 0; y < canvas.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        const Pull *pattern = pulls.data() + qsizetype(y % tileHeight) * tileWidth;
        for (int x0 = 0; x0 < width; x0 += tileWidth) {
            const int run = std::min(tileWidth, width - x0);
            QRgb *at = row + x0;
            for (int i = 0; i < run; ++i) {
                const Pull &pull = pattern[i];
                const QRgb d = at[i];
                at[i] = 0xff000000u | quint32(table[pull.red | qRed(d)]) << 16
                    | quint32(table[pull.green | qGreen(d)]) << 8 | table[pull.blue | qBlue(d)];
            }
        }
    }
}

bool MindEnvironmentBackdrop::makeNextPiece(MindBackdropCache &cache, QSize size, const MindBackdropModel &model)
{
    // A piece for another look than the whole set's leaves the set incomplete until the last.
    if (cache.size != size) {
        cache.size = size;
        cache.model.reset();
        cache.baseModel.reset();
        cache.canvasModel.reset();
        cache.accentModel.reset();
        cache.canvas = {};
        cache.accentMask = glowMask(MindBackdropModel::accentDiameter(size), MindBackdropModel::kAccentBlur);
        cache.yellowMask = {};
        cache.yellowMaskMade = false;
        return true;
    }
    if (!cache.yellowMaskMade) {
        cache.yellowMask = glowMask(MindBackdropModel::yellowDiameter(size), MindBackdropModel::kYellowBlur);
        cache.yellowMaskMade = true;
        return true;
    }
    if (cache.model && sameModel(*cache.model, model))
        return false;
    if (!cache.baseModel || !sameModel(*cache.baseModel, model)) {
        if (!cache.canvasModel || !sameModel(*cache.canvasModel, model)) {
            cache.model.reset();
            cache.canvas = laidCanvas(size, model, MindEnvironmentLook::current().backgroundImagePath, cache);
            cache.canvasModel = model;
            return true;
        }
        cache.base = texturedBase(std::exchange(cache.canvas, {}), model, cache);
        cache.canvasModel.reset();
        cache.baseModel = model;
        return true;
    }
    if (!cache.accentModel || !sameModel(*cache.accentModel, model)) {
        cache.model.reset();
        cache.accentGlow = tinted(cache.accentMask, model.accentGlowColor());
        const GlowRims accent = glowRims(cache.accentGlow);
        cache.accentOuter = accent.outer;
        cache.accentInner = accent.inner;
        cache.accentModel = model;
        return true;
    }
    cache.model = model;
    // A canvas laid for a look left halfway is not kept.
    cache.canvas = {};
    cache.canvasModel.reset();
    cache.yellowGlow = tinted(cache.yellowMask, model.yellowGlowColor());
    const GlowRims yellow = glowRims(cache.yellowGlow);
    cache.yellowOuter = yellow.outer;
    cache.yellowInner = yellow.inner;
    // Worked out when the glows next move, not for every look a preview paints.
    cache.places = -1;
    return true;
}

void MindEnvironmentBackdrop::makePiecesLater()
{
    m_piecesInLine = true;
    // In the line the start's and the windows' other steps take, never beside it.
    TurnPacer::shared().post(this, [this] {
        if (isVisible() && makeNextPiece(m_cache, size(), model()))
            return makePiecesLater();
        m_piecesInLine = false;
        update();
    });
}

void MindEnvironmentBackdrop::paintFrame(QPainter &painter, QSize size, const MindBackdropModel &model, double drift,
    MindBackdropCache &cache, const QRect &area)
{
    if (size.isEmpty())
        return;
    while (makeNextPiece(cache, size, model)) { }
    const QRect part = area.isNull() ? QRect(QPoint(0, 0), size) : area & QRect(QPoint(0, 0), size);
    if (part.isEmpty())
        return;
    // In bands: a frame's blits under the region the panes leave were handed to the painter's
    // threads and waited for, the longest part of a frame while the library scrolls.
    mindDrawInBands(&painter, QPointF(part.topLeft()), cache.base, part);
    const auto place = [&](const QPixmap &pixmap, QPoint topLeft) {
        const QRect covered = QRect(topLeft, pixmap.size()) & part;
        if (!pixmap.isNull() && !covered.isEmpty())
            mindDrawInBands(&painter, QPointF(covered.topLeft()), pixmap, covered.translated(-topLeft));
    };
    place(cache.accentGlow, glowTopLeft(size, cache.accentGlow.size(), MindBackdropModel::accentOffset(size, drift)));
    place(cache.yellowGlow, glowTopLeft(size, cache.yellowGlow.size(), MindBackdropModel::yellowOffset(size, drift)));
}

} // namespace murmela
