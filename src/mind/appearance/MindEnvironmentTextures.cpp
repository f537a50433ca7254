#include "mind/appearance/MindEnvironmentTextures.h"

#include "foundation/appearance/AppearanceStore.h"

namespace murmela::MindEnvironmentTextures {

std::optional<MindTextureId> texture(MindReadingStyleId style, UiTheme theme)
{
    using S = MindReadingStyleId;
    switch (style) {
    case S::default_:
        if (theme == UiTheme::Paper)
            return MindTextureId::PaperGrain;
        if (theme == UiTheme::Dark)
            return std::nullopt;
        return MindTextureId::NoiseFine;
    case S::paper:
    case S::softPaper:
        return MindTextureId::PaperGrain;
    case S::sepia:
        return MindTextureId::CanvasWarm;
    case S::linen:
        return MindTextureId::LinenWeave;
    case S::slate:
    case S::sage:
    case S::cream:
    case S::mono:
    case S::frost:
        return MindTextureId::NoiseFine;
    case S::ink:
    case S::navy:
    case S::aurora:
    case S::deepFocus:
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
    case MindReadingStyleId::navy:
    case MindReadingStyleId::aurora:
    case MindReadingStyleId::frost:
        return 0.55;
    default:
        return 1.0;
    }
}

} // namespace murmela::MindEnvironmentTextures
