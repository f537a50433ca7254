/*
 * Draws the picture in two stages: it is placed, blurred if asked and kept in m_rendered, and each
 * paint copies that result and lays the veil over it. A new path, blur or position and a resize
 * empty m_rendered, and the next paintEvent rebuilds it. The dimming is applied outside
 * m_rendered, so changing it costs a repaint but no new blur.
 */
#include "mind/ui/look/MindEnvironmentBackgroundImageLayer.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImageReader>
#include <QPainter>

namespace murmela {

MindEnvironmentBackgroundImageLayer::MindEnvironmentBackgroundImageLayer(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void MindEnvironmentBackgroundImageLayer::setImagePath(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so m_image already has its upright size when
    // placement() measures it.
    reader.setAutoTransform(true);
    m_image = reader.read();
    m_rendered = {};
    update();
}

void MindEnvironmentBackgroundImageLayer::setBlur(double radius)
{
    m_blur = std::max(0.0, radius);
    m_rendered = {};
    update();
}

void MindEnvironmentBackgroundImageLayer::setDim(double dim)
{
    m_dim = std::clamp(dim, 0.0, 1.0);
    update();
}

void MindEnvironmentBackgroundImageLayer::setPosition(QPointF unit)
{
    m_position = unit;
    m_rendered = {};
    update();
}

// A 400 by 200 picture in a 100 by 100 frame is scaled to 200 by 100, which leaves a horizontal
// room of -100. Anchor x 0 gives offset 0, 0.5 gives -50 and 1 gives -100. The room is never
// positive, as the scaled picture covers the frame.
QRectF MindEnvironmentBackgroundImageLayer::placement(QSizeF image, QSizeF frame, QPointF anchor)
{
    if (image.isEmpty() || frame.isEmpty())
        return {};
    const QSizeF filled = image.scaled(frame, Qt::KeepAspectRatioByExpanding);
    const auto offset = [](double unit, double room) {
        if (unit < 0.4)
            return 0.0;
        if (unit > 0.6)
            return room;
        return room / 2;
    };
    return {QPointF(offset(anchor.x(), frame.width() - filled.width()),
                offset(anchor.y(), frame.height() - filled.height())),
        filled};
}

void MindEnvironmentBackgroundImageLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_rendered = {};
}

void MindEnvironmentBackgroundImageLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_image.isNull() && !size().isEmpty()) {
        if (m_rendered.isNull()) {
            // Drawn and blurred once per size, blur and anchor, never per frame.
            m_rendered = QImage(size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels. Black also lies behind transparent parts of the
            // picture and softened edges.
            m_rendered.fill(Qt::black);
            QPainter scenePainter(&m_rendered);
            scenePainter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QRectF target = placement(m_image.size(), size(), m_position);
            if (m_blur > 0) {
                QGraphicsScene scene;
                // Scaled before the blur, so the radius counts in the widget's units whatever the
                // resolution of the file.
                auto *item = scene.addPixmap(QPixmap::fromImage(
                    m_image.scaled(target.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
                item->setPos(target.topLeft());
                auto *blur = new QGraphicsBlurEffect;
                blur->setBlurRadius(m_blur);
                blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
                item->setGraphicsEffect(blur);
                const QRectF frame(QPointF(0, 0), QSizeF(size()));
                scene.render(&scenePainter, frame, frame);
            } else {
                scenePainter.drawImage(target, m_image);
            }
        }
        painter.drawImage(0, 0, m_rendered);
    }
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(m_dim)));
}

} // namespace murmela

#include "moc_MindEnvironmentBackgroundImageLayer.cpp"
