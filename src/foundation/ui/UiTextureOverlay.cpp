/*
 * Hands the base class the layer that belongs to a texture; one without a layer clears the texture
 * id and sets intensity 0, so nothing of an earlier choice stays.
 */
#include "foundation/ui/UiTextureOverlay.h"

namespace murmela {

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

} // namespace murmela
