#include "mind/ui/style/MindEnvironmentBackdrop.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QEvent>

#include "foundation/ui/MindTextureLayer.h"
#include "foundation/ui/MindBandedPainting.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindTheme.h"
#include "platform/MotionPreference.h"

namespace murmela {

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

QPixmap baseLayer(QSize size, const MindBackdropModel &model, const QString &imagePath, MindBackdropCache &cache)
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

// The backdrop is decoration: accessibility tools are told it is not there.
class HiddenAccessible final : public QAccessibleWidget
{
public:
    explicit HiddenAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
};

QAccessibleInterface *hiddenBackdrop(const QString &className, QObject *object)
{
    if (className == QLatin1String("murmela::MindEnvironmentBackdrop") && object && object->isWidgetType())
        return new HiddenAccessible(static_cast<QWidget *>(object));
    return nullptr;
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

// Where a glow of `glow` pixels lies at `offset` from the middle of the backdrop, on whole pixels.
QPoint glowTopLeft(QSize size, QSize glow, QPointF offset)
{
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    return (centre + offset - QPointF(glow.width() / 2.0, glow.height() / 2.0)).toPoint();
}

// The most a frame lets the glows go: one that faint is not seen to jump.
constexpr int kLongestStep = 48;

// Rows of a glow's mask taken together when telling where a frame changes: fewer, larger
// rectangles drew faster than ones that follow the rim closely.
constexpr int kMaskBandRows = 32;

struct GlowRims
{
    QRegion outer, inner;
};

// Where a tinted glow adds anything at all, and where it adds what its middle adds, in bands of
// kMaskBandRows rows: for each band, the columns where any row adds anything and those where every
// row adds what the middle adds. Read from the tinted glow, not its coverage: a faint glow rounds
// the coverage's outer and inner edges away.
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

} // namespace

MindEnvironmentBackdrop::MindEnvironmentBackdrop(
    MindReadingStyleStore &store, MotionPreference *motion, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_motion(motion ? motion : MotionPreference::shared())
    , m_frame(new QTimer(this))
    , m_scrollRest(new QTimer(this))
{
    static const bool factory = (QAccessible::installFactory(hiddenBackdrop), true);
    Q_UNUSED(factory);
    setObjectName(QStringLiteral("mind-environment-backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // No tick: each frame asks for the next one when the drift will reach its next place.
    m_frame->setSingleShot(true);
    m_frame->setTimerType(Qt::PreciseTimer);
    connect(m_frame, &QTimer::timeout, this, &MindEnvironmentBackdrop::step);
    // About a quick user's pause between wheel notches and a little more.
    m_scrollRest->setSingleShot(true);
    m_scrollRest->setInterval(250);
    connect(m_scrollRest, &QTimer::timeout, this, [this] {
        m_heldForScroll = false;
        if (m_state == Motion::Paused && inFront())
            resumeDrift();
    });
    // A new look may make the glows show more or less, or not at all: their places follow.
    const auto restyled = [this] {
        update();
        if (m_state == Motion::Running)
            m_frame->start(0);
    };
    connect(&store, &MindReadingStyleStore::changed, this, restyled);
    connect(&MindEnvironmentLookNotifier::shared(), &MindEnvironmentLookNotifier::changed, this, restyled);
    if (m_motion)
        connect(m_motion, &MotionPreference::reduceMotionChanged, this, &MindEnvironmentBackdrop::restartMotion);
}

MindEnvironmentBackdrop::~MindEnvironmentBackdrop() = default;

void MindEnvironmentBackdrop::setNotebookId(std::optional<QString> notebookId)
{
    m_notebookId = std::move(notebookId);
    update();
}

MindBackdropModel MindEnvironmentBackdrop::model() const
{
    return MindBackdropModel::of(m_store.effectiveStyleId(m_notebookId), MindEnvironmentLook::current());
}

bool MindEnvironmentBackdrop::reduceMotion() const
{
    return m_motion && m_motion->reduceMotion();
}

bool MindEnvironmentBackdrop::isDrifting() const
{
    return m_state != Motion::Stopped;
}

bool MindEnvironmentBackdrop::isDrawingFrames() const
{
    return m_frame->isActive();
}

void MindEnvironmentBackdrop::holdForScroll()
{
    if (m_state == Motion::Stopped)
        return;
    pauseDrift();
    m_heldForScroll = true;
    m_scrollRest->start();
}

void MindEnvironmentBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Activation and minimising are the window's: it is watched for them.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    restartMotion();
}

void MindEnvironmentBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopDrift();
}

bool MindEnvironmentBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow
        && (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange))
        restartMotion();
    return QWidget::eventFilter(watched, event);
}

void MindEnvironmentBackdrop::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        restartMotion();
}

bool MindEnvironmentBackdrop::inFront() const
{
    const QWidget *top = window();
    return isVisible() && top->isActiveWindow() && !(top->windowState() & Qt::WindowMinimized);
}

void MindEnvironmentBackdrop::restartMotion()
{
    if (!isVisible() || reduceMotion()) {
        stopDrift();
        m_drift = 0;
        update();
        return;
    }
    // The journey is under way from the show on; out of the user's sight the glows hold where
    // they are, and go on from there.
    if (m_state == Motion::Stopped) {
        m_phaseMs = 0;
        m_state = Motion::Paused;
    }
    if (!inFront())
        pauseDrift();
    else if (m_state == Motion::Paused && !m_heldForScroll)
        resumeDrift();
}

void MindEnvironmentBackdrop::pauseDrift()
{
    if (m_state != Motion::Running)
        return;
    m_phaseMs += m_running.elapsed();
    m_frame->stop();
    m_state = Motion::Paused;
}

void MindEnvironmentBackdrop::resumeDrift()
{
    m_running.start();
    m_drawnMs = -1000;
    m_frame->start(0);
    m_state = Motion::Running;
}

void MindEnvironmentBackdrop::stopDrift()
{
    m_frame->stop();
    m_scrollRest->stop();
    m_heldForScroll = false;
    m_phaseMs = 0;
    m_state = Motion::Stopped;
}

namespace {

// The drift, 0 to 1, at `phase` milliseconds into the journey: out over one leg, back over the
// next, without end.
double driftAt(qint64 phase)
{
    const qint64 leg = MindBackdropModel::kLegMilliseconds;
    const double v = double(phase % (2 * leg)) / double(leg);
    return MindBackdropModel::eased(v <= 1 ? v : 2 - v);
}

// The first moment from `phase` on at which the drift is nearer another of `places` than
// `index`. The eased drift is half a cosine, so where it crosses the midpoint to the next place
// is worked out, not waited for.
qint64 nextPlaceAt(qint64 phase, int index, int places)
{
    const qint64 leg = MindBackdropModel::kLegMilliseconds;
    qint64 legStart = phase - phase % leg;
    // This leg, or after a turn at either end the next one.
    for (int i = 0; i < 3; ++i, legStart += leg) {
        const bool outward = (legStart / leg) % 2 == 0;
        const double midpoint = (index + (outward ? 0.5 : -0.5)) / places;
        if (midpoint <= 0 || midpoint >= 1)
            continue;
        const double t = std::acos(1 - 2 * midpoint) / std::numbers::pi;
        // A millisecond past the crossing, so that the drift is surely over it.
        const qint64 at = legStart + qint64(std::ceil((outward ? t : 1 - t) * double(leg))) + 1;
        if (at > phase)
            return at;
    }
    return phase + leg;
}

} // namespace

void MindEnvironmentBackdrop::step()
{
    const qint64 running = m_running.elapsed();
    const double drift = driftAt(m_phaseMs + running);
    if (m_cache.size != size() || !m_cache.model) {
        // The first paint fills the cache; until then the drift is drawn as it is.
        m_drift = drift;
        m_drawnMs = running;
        update();
        m_frame->start(1000 / kFramesPerSecond);
        return;
    }
    if (m_cache.places < 0)
        m_cache.places = placesPerLeg(m_cache);
    const int places = m_cache.places;
    if (places == 0)
        return; // nothing drawn would move; a new look starts the frames again
    const int index = int(std::lround(drift * places));
    const double drawn = double(index) / places;
    if (drawn != m_drift) {
        constexpr qint64 kFrameGapMs = 1000 / kFramesPerSecond;
        if (running - m_drawnMs < kFrameGapMs) {
            m_frame->start(int(kFrameGapMs - (running - m_drawnMs)));
            return;
        }
        // Only the glows' rims move: the rest of a frame, and the panes standing on it, stay as drawn.
        const QRegion changed = changedBetween(m_cache, m_drift, drawn);
        m_drift = drawn;
        m_drawnMs = running;
        if (!changed.isEmpty())
            update(changed);
    }
    scheduleAfter(index, places);
}

void MindEnvironmentBackdrop::scheduleAfter(int index, int places)
{
    const qint64 phase = m_phaseMs + m_running.elapsed();
    m_frame->start(
        int(std::min<qint64>(nextPlaceAt(phase, index, places) - phase, MindBackdropModel::kLegMilliseconds)));
}

namespace {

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
    // A rectangle at a time, each drawing only its own part of the pixmaps: the whole pixmaps
    // under a clip of each rectangle were most of a frame's time.
    const MindBackdropModel look = model();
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

void MindEnvironmentBackdrop::paintFrame(QPainter &painter, QSize size, const MindBackdropModel &model, double drift,
    MindBackdropCache &cache, const QRect &area)
{
    if (size.isEmpty())
        return;
    if (cache.size != size) {
        cache.size = size;
        cache.model.reset();
        cache.accentMask = glowMask(MindBackdropModel::accentDiameter(size), MindBackdropModel::kAccentBlur);
        cache.yellowMask = glowMask(MindBackdropModel::yellowDiameter(size), MindBackdropModel::kYellowBlur);
    }
    if (!cache.model || !sameModel(*cache.model, model)) {
        cache.model = model;
        cache.base = baseLayer(size, model, MindEnvironmentLook::current().backgroundImagePath, cache);
        cache.accentGlow = tinted(cache.accentMask, model.accentGlowColor());
        cache.yellowGlow = tinted(cache.yellowMask, model.yellowGlowColor());
        const GlowRims accent = glowRims(cache.accentGlow);
        const GlowRims yellow = glowRims(cache.yellowGlow);
        cache.accentOuter = accent.outer;
        cache.accentInner = accent.inner;
        cache.yellowOuter = yellow.outer;
        cache.yellowInner = yellow.inner;
        // Worked out when the glows next move, not for every look a preview paints.
        cache.places = -1;
    }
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

#include "moc_MindEnvironmentBackdrop.cpp"
