#include "mind/appearance/MindEnvironmentTextures.h"

#include "foundation/appearance/AppearanceStore.h"

namespace murmela::MindEnvironmentTextures {

std::optional<MindTextureId> texture(MindReadingStyleId style, UiTheme theme)
{
    using S = MindReadingStyleId;
    switch (style) {
    case S::Default:
        if (theme == UiTheme::Paper)
            return MindTextureId::PaperGrain;
        if (theme == UiTheme::Dark)
            return std::nullopt;
        return MindTextureId::NoiseFine;
    case S::Paper:
    case S::SoftPaper:
        return MindTextureId::PaperGrain;
    case S::Sepia:
        return MindTextureId::CanvasWarm;
    case S::Linen:
        return MindTextureId::LinenWeave;
    case S::Slate:
    case S::Sage:
    case S::Cream:
    case S::Mono:
    case S::Frost:
        return MindTextureId::NoiseFine;
    case S::Ink:
    case S::Navy:
    case S::Aurora:
    case S::DeepFocus:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<MindTextureId> texture(MindReadingStyleId style)
{
    return texture(style, AppearanceStore::shared().theme());
}

double gelOpacityMultiplier(MindReadingStyleId style)
{
    switch (style) {
    case MindReadingStyleId::Navy:
    case MindReadingStyleId::Aurora:
    case MindReadingStyleId::Frost:
        return 0.55;
    default:
        return 1.0;
    }
}

} // namespace murmela::MindEnvironmentTextures
