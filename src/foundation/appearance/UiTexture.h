#pragma once

#include <optional>

#include "base/RawValues.h"
#include "foundation/appearance/MindTexture.h"
#include "foundation/config/UiTheme.h"

namespace murmela {

// The faint background texture the application shell lays over its background. Always derived
// from the theme, never stored.
enum class UiTexture { None, Subtle, Paper };

MURMELA_RAW_VALUES(UiTexture, {UiTexture::None, "none"}, {UiTexture::Subtle, "subtle"}, {UiTexture::Paper, "paper"})

namespace UiTextures {

// dark: none; system: none when dark, else subtle; paper: paper; the others: subtle.
UiTexture resolve(UiTheme theme, bool isDark);

// The Mind texture layer that draws a texture on a light canvas.
struct OverlayLayer
{
    MindTextureId texture;
    double intensity;
    // intensity times the tile's base opacity
    double opacity() const { return intensity * MindTextures::baseOpacity(texture); }
};

// subtle: fine noise at 0.65; paper: paper grain at 0.85; none: nothing.
std::optional<OverlayLayer> overlayLayer(UiTexture texture);

} // namespace UiTextures

} // namespace murmela
