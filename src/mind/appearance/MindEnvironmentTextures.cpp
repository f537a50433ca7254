#include "mind/appearance/MindEnvironmentTextures.h"

#include "mind/style/MindEnvironmentLook.h"

// The look's table is the one the backdrop draws by; these answer from it.
namespace murmela::MindEnvironmentTextures {

std::optional<MindTextureId> texture(MindReadingStyleId style, UiTheme theme)
{
    return MindEnvironmentLook::texture(style, theme);
}

std::optional<MindTextureId> texture(MindReadingStyleId style)
{
    return MindEnvironmentLook::texture(style);
}

double gelOpacityMultiplier(MindReadingStyleId style)
{
    return MindEnvironmentLook::glowMultiplier(style);
}

} // namespace murmela::MindEnvironmentTextures
