/*
 * Picks a texture for a theme, then the tile and strength that draw it.
 */
#include "foundation/appearance/UiTexture.h"

namespace murmela::UiTextures {

UiTexture resolve(UiTheme theme, bool isDark)
{
    switch (theme) {
    case UiTheme::Dark:
        return UiTexture::None;
    case UiTheme::System:
        // The only theme for which `isDark` counts.
        return isDark ? UiTexture::None : UiTexture::Subtle;
    case UiTheme::Paper:
        return UiTexture::Paper;
    case UiTheme::Light:
    case UiTheme::Medium:
    case UiTheme::Stone:
    case UiTheme::Slate:
        return UiTexture::Subtle;
    }
    return UiTexture::Subtle;
}

std::optional<OverlayLayer> overlayLayer(UiTexture texture)
{
    switch (texture) {
    case UiTexture::None:
        return std::nullopt;
    case UiTexture::Subtle:
        // The resulting opacity is 0.65 * 0.035 = 0.02275.
        return OverlayLayer {MindTextureId::NoiseFine, 0.65};
    case UiTexture::Paper:
        // The resulting opacity is 0.85 * 0.05 = 0.0425.
        return OverlayLayer {MindTextureId::PaperGrain, 0.85};
    }
    return std::nullopt;
}

} // namespace murmela::UiTextures
