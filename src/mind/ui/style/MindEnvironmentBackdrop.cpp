#include "mind/ui/style/MindEnvironmentBackdrop.h"

#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include "foundation/ui/MindTextureLayer.h"
#include "foundation/ui/MindBandedPainting.h"
#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindTheme.h"
#include "platform/MotionPreference.h"

namespace murmela {

namespace {

// Three box passes come close to a Gaussian; run on a small copy, the blur costs little.
void boxBlur(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    QList<quint32> line(std::max(w, h));
    const auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            const auto at = [&](int i) -> quint32 & {
                return reinterpret_cast<quint32 *>(image.scanLine(horizontal ? o : i))[horizontal ? i : o];
            };
            for (int i = 0; i < inner; ++i)
                line[i] = at(i);
            int sum[4] = {0, 0, 0, 0};
            const auto add = [&](int i, int sign) {
                if (i < 0 || i >= inner)
                    return;
                const quint32 p = line[i];
                for (int c = 0; c < 4; ++c)
                    sum[c] += sign * int((p >> (c * 8)) & 0xff);
            };
            for (int i = -radius; i < radius; ++i)
                add(i, 1);
            const int window = 2 * radius + 1;
            for (int i = 0; i < inner; ++i) {
                add(i + radius, 1);
                quint32 p = 0;
                for (int c = 0; c < 4; ++c)
                    p |= quint32(sum[c] / window) << (c * 8);
                at(i) = p;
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
    boxBlur(small, int(std::lround(blur * scale / 2)));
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
    QPixmap pixmap(size);
    pixmap.fill(model.page);
    QPainter painter(&pixmap);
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
    if (model.texture && model.textureIntensity > 0) {
        const QImage tile = MindTextureLayer::tile(*model.texture);
        if (!tile.isNull()) {
            // The texture always lies on the dark canvas here.
            painter.setOpacity(model.textureIntensity * MindTextures::baseOpacity(*model.texture));
            painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
            painter.drawTiledPixmap(area, QPixmap::fromImage(tile));
        }
    }
    return pixmap;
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

} // namespace

MindEnvironmentBackdrop::MindEnvironmentBackdrop(
    MindReadingStyleStore &store, MotionPreference *motion, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_motion(motion ? motion : MotionPreference::shared())
    , m_animation(new QVariantAnimation(this))
    , m_scrollRest(new QTimer(this))
{
    static const bool factory = (QAccessible::installFactory(hiddenBackdrop), true);
    Q_UNUSED(factory);
    setObjectName(QStringLiteral("mind-environment-backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // One value runs 0 to 2 over both legs; the glows go out and come back, without end.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(2.0);
    m_animation->setDuration(2 * MindBackdropModel::kLegMilliseconds);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double v = value.toDouble();
        m_drift = MindBackdropModel::eased(v <= 1 ? v : 2 - v);
        update();
    });
    // About a quick user's pause between wheel notches and a little more.
    m_scrollRest->setSingleShot(true);
    m_scrollRest->setInterval(250);
    connect(m_scrollRest, &QTimer::timeout, this, [this] {
        if (m_animation->state() == QAbstractAnimation::Paused)
            m_animation->resume();
    });
    connect(&store, &MindReadingStyleStore::changed, this, qOverload<>(&QWidget::update));
    connect(&MindEnvironmentLookNotifier::shared(), &MindEnvironmentLookNotifier::changed, this,
        qOverload<>(&QWidget::update));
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
    return m_animation->state() != QAbstractAnimation::Stopped;
}

void MindEnvironmentBackdrop::holdForScroll()
{
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->pause();
    if (m_animation->state() == QAbstractAnimation::Paused)
        m_scrollRest->start();
}

void MindEnvironmentBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    restartMotion();
}

void MindEnvironmentBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

void MindEnvironmentBackdrop::restartMotion()
{
    if (!isVisible() || reduceMotion()) {
        m_animation->stop();
        m_drift = 0;
        update();
        return;
    }
    // A drift held for a scroll goes on once the scrolling rests.
    if (m_animation->state() == QAbstractAnimation::Stopped)
        m_animation->start();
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
    // A rectangle at a time: under a clip of several, a band's rows make a span for each, and
    // a band of many spans went to the painter's threads again.
    const MindBackdropModel look = model();
    for (const QRect &part : shows) {
        painter.setClipRect(part);
        paintFrame(painter, size(), look, m_drift, m_cache);
    }
}

QImage MindEnvironmentBackdrop::glowMask(double diameter, double blur)
{
    constexpr double scale = 0.25;
    const double margin = 2 * blur;
    const int side = int(std::ceil(diameter + 2 * margin));
    if (side <= 0)
        return {};
    QImage small(
        QSize(std::max(1, int(side * scale)), std::max(1, int(side * scale))), QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(margin * scale, margin * scale, diameter * scale, diameter * scale));
    }
    boxBlur(small, int(std::lround(blur * scale / 2)));
    return small.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap MindEnvironmentBackdrop::tinted(const QImage &mask, const QColor &color)
{
    if (mask.isNull() || color.alpha() == 0)
        return {};
    QImage image = mask;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

void MindEnvironmentBackdrop::paintFrame(
    QPainter &painter, QSize size, const MindBackdropModel &model, double drift, MindBackdropCache &cache)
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
    }
    // In bands: a frame's blits under the region the panes leave were handed to the painter's
    // threads and waited for, the longest part of a frame while the library scrolls.
    mindDrawInBands(&painter, QPoint(0, 0), cache.base);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const auto place = [&](const QPixmap &pixmap, QPointF offset) {
        if (pixmap.isNull())
            return;
        const QPointF topLeft = centre + offset - QPointF(pixmap.width() / 2.0, pixmap.height() / 2.0);
        mindDrawInBands(&painter, topLeft.toPoint(), pixmap);
    };
    place(cache.accentGlow, MindBackdropModel::accentOffset(size, drift));
    place(cache.yellowGlow, MindBackdropModel::yellowOffset(size, drift));
}

} // namespace murmela

#include "moc_MindEnvironmentBackdrop.cpp"
