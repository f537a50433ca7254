#pragma once

#include <optional>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "foundation/appearance/MindTexture.h"

namespace murmela {

// A faint texture tiled over the whole widget, multiplied into what lies beneath (soft light on
// a dark canvas). Takes no clicks and no focus; draws nothing without a texture, at an
// intensity of 0 or less, or when the tile cannot be loaded.
class MindTextureLayer : public QWidget
{
    Q_OBJECT

public:
    explicit MindTextureLayer(QWidget *parent = nullptr);

    std::optional<MindTextureId> textureId() const { return m_textureId; }
    void setTextureId(std::optional<MindTextureId> id);
    bool darkCanvas() const { return m_darkCanvas; }
    void setDarkCanvas(bool dark);
    double intensity() const { return m_intensity; }
    void setIntensity(double intensity);

    // The opacity the tile is drawn at: intensity times the texture's base opacity; 0 when
    // nothing is drawn.
    double drawnOpacity() const;
    // Soft light on a dark canvas, multiply otherwise.
    QPainter::CompositionMode blendMode() const;

    // The tile of `id` rendered from the application's resources; null when it cannot be loaded.
    static QImage tile(MindTextureId id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<MindTextureId> m_textureId;
    bool m_darkCanvas = false;
    double m_intensity = 1.0;
};

} // namespace murmela
