/*
 * Blends one tiled SVG texture over the widgets beneath. The setters store the texture, canvas and
 * intensity and ask for a repaint; paintEvent then takes its strength from drawnOpacity, its mode
 * from blendMode and its image from tile, whose cache all layers share.
 */
#include "mind/ui/style/MindTextureLayer.h"

#include <array>

#include <QPainter>
#include <QSvgRenderer>

namespace murmela {

MindTextureLayer::MindTextureLayer(QWidget *parent)
    : QWidget(parent)
{
    // Decoration only: clicks and hovers reach the views beneath, and it never takes focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void MindTextureLayer::setTextureId(std::optional<MindTextureId> id)
{
    m_textureId = id;
    update();
}

void MindTextureLayer::setDarkCanvas(bool dark)
{
    m_darkCanvas = dark;
    update();
}

void MindTextureLayer::setIntensity(double intensity)
{
    m_intensity = intensity;
    update();
}

double MindTextureLayer::drawnOpacity() const
{
    // The intensity is tested before tile, so a layer turned down to 0 renders no SVG. At
    // intensity 0.5, a base opacity of 0.2 would give 0.1.
    if (!m_textureId || m_intensity <= 0 || tile(*m_textureId).isNull())
        return 0;
    return m_intensity * MindTextures::baseOpacity(*m_textureId);
}

QPainter::CompositionMode MindTextureLayer::blendMode() const
{
    return m_darkCanvas ? QPainter::CompositionMode_SoftLight : QPainter::CompositionMode_Multiply;
}

QImage MindTextureLayer::tile(MindTextureId id)
{
    // Rendered once per texture for the life of the process.
    static std::array<std::optional<QImage>, MindTextures::allCases.size()> cache;
    // The id is the index, so the enum's values must run from 0 and stay below the size of
    // allCases.
    std::optional<QImage> &cached = cache[std::size_t(id)];
    if (cached)
        return *cached;
    QImage image;
    QSvgRenderer renderer(MindTextures::resourcePath(id));
    if (renderer.isValid() && !renderer.defaultSize().isEmpty()) {
        image = QImage(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the SVG draws
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // A failed load is kept too, as a null image, and is not tried again.
    cached = image;
    return image;
}

void MindTextureLayer::paintEvent(QPaintEvent *)
{
    const double opacity = drawnOpacity();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity);
    painter.setCompositionMode(blendMode());
    // An opacity above 0 implies that a texture is set, so the dereference holds.
    painter.drawTiledPixmap(rect(), QPixmap::fromImage(tile(*m_textureId)));
}

} // namespace murmela

#include "moc_MindTextureLayer.cpp"
