#pragma once

#include "foundation/appearance/UiTexture.h"
#include "mind/ui/style/MindTextureLayer.h"

namespace murmela {

// The application shell's background texture: fine noise for subtle, paper grain for paper,
// nothing for none; always on a light canvas.
class UiTextureOverlay final : public MindTextureLayer
{
    Q_OBJECT

public:
    explicit UiTextureOverlay(UiTexture texture = UiTexture::None, QWidget *parent = nullptr);

    UiTexture texture() const { return m_texture; }
    void setTexture(UiTexture texture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UiTexture m_texture = UiTexture::None;
};

} // namespace murmela
