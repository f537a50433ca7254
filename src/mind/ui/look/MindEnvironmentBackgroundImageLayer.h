#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace murmela {

// The user's background picture filling the widget: scaled to fill (aspect kept, the overflow
// cut off on the side away from the anchor), blurred inside its frame and darkened by a black
// veil. A missing or undecodable file draws only the veil. Takes no clicks. Main thread.
class MindEnvironmentBackgroundImageLayer final : public QWidget
{
    Q_OBJECT

public:
    explicit MindEnvironmentBackgroundImageLayer(QWidget *parent = nullptr);

    // Reads the picture again from `path` (also after it was replaced at the same path).
    void setImagePath(const QString &path);
    void setBlur(double radius);
    // The veil's opacity, 0 to 1.
    void setDim(double dim);
    // The anchor, 0 at the left and top edges, 1 at the right and bottom.
    void setPosition(QPointF unit);

    bool hasImage() const { return !m_image.isNull(); }
    double dim() const { return m_dim; }

    // Where a picture of `image` size lands in `frame`: filling it, leading below 0.4, trailing
    // above 0.6, centred between, on each axis.
    static QRectF placement(QSizeF image, QSizeF frame, QPointF anchor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_image;
    double m_blur = 0;
    double m_dim = 0;
    QPointF m_position {0.5, 0.5};
    // The picture as drawn at the current size, blur and anchor; rebuilt when one changes.
    QImage m_rendered;
};

} // namespace murmela
