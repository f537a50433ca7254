#include "app/shell/UiTextureOverlay.h"

#include <QPainter>
#include <QPixmapCache>

namespace murmela {

namespace {

// The colour the overlay lies on when its parent fills itself with one opaque colour and holds
// nothing beneath the overlay; none otherwise.
std::optional<QColor> flatCanvas(const QWidget &overlay)
{
    const QWidget *canvas = overlay.parentWidget();
    if (!canvas || !canvas->autoFillBackground()
        || canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).value(0) != &overlay)
        return std::nullopt;
    const QBrush brush = canvas->palette().brush(canvas->backgroundRole());
    if (brush.style() != Qt::SolidPattern || !brush.isOpaque())
        return std::nullopt;
    return brush.color();
}

} // namespace

UiTextureOverlay::UiTextureOverlay(UiTexture texture, QWidget *parent)
    : MindTextureLayer(parent)
{
    setTexture(texture);
}

void UiTextureOverlay::setTexture(UiTexture texture)
{
    m_texture = texture;
    const auto layer = UiTextures::overlayLayer(texture);
    setDarkCanvas(false);
    setTextureId(layer ? std::optional(layer->texture) : std::nullopt);
    setIntensity(layer ? layer->intensity : 0);
}

void UiTextureOverlay::paintEvent(QPaintEvent *event)
{
    const double opacity = drawnOpacity();
    const std::optional<QColor> canvas = flatCanvas(*this);
    if (opacity <= 0 || !canvas) {
        MindTextureLayer::paintEvent(event);
        return;
    }
    // Over one colour the blended tile is the same everywhere: it is blended once, the way the
    // layer blends it over the whole window, and then only copied (blending the whole window
    // took a few milliseconds of every frame that drew it).
    const QString key = QStringLiteral("murmela-texture:%1:%2:%3:%4")
                            .arg(int(*textureId()))
                            .arg(canvas->rgba())
                            .arg(opacity)
                            .arg(darkCanvas());
    QPixmap blended;
    if (!QPixmapCache::find(key, &blended)) {
        const QImage source = tile(*textureId());
        QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(*canvas);
        QPainter painter(&image);
        painter.setOpacity(opacity);
        painter.setCompositionMode(
            darkCanvas() ? QPainter::CompositionMode_SoftLight : QPainter::CompositionMode_Multiply);
        painter.drawTiledPixmap(image.rect(), QPixmap::fromImage(source));
        painter.end();
        blended = QPixmap::fromImage(image);
        QPixmapCache::insert(key, blended);
    }
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), blended);
}

} // namespace murmela

#include "moc_UiTextureOverlay.cpp"
