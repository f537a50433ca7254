/*
 * Ties each texture to its tile and strength. The name from resourceName() serves both the path
 * and the reverse look-up, so a renamed tile needs changing in one place here.
 */
#include "foundation/appearance/MindTexture.h"

namespace murmela::MindTextures {

QString resourceName(MindTextureId id)
{
    switch (id) {
    case MindTextureId::PaperGrain:
        return QStringLiteral("paper-grain");
    case MindTextureId::LinenWeave:
        return QStringLiteral("linen-weave");
    case MindTextureId::NoiseFine:
        return QStringLiteral("noise-fine");
    case MindTextureId::CanvasWarm:
        return QStringLiteral("canvas-warm");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<MindTextureId> fromResourceName(const QString &name)
{
    // Finds only textures listed in `allCases`, so a new one must be added there too. The
    // comparison is case-sensitive: "Paper-Grain" gives none.
    for (const MindTextureId id : allCases) {
        if (resourceName(id) == name)
            return id;
    }
    return std::nullopt;
}

QString resourcePath(MindTextureId id)
{
    return QStringLiteral(":/textures/") + resourceName(id) + QStringLiteral(".svg");
}

double baseOpacity(MindTextureId id)
{
    switch (id) {
    case MindTextureId::PaperGrain:
        return 0.05;
    case MindTextureId::LinenWeave:
        return 0.045;
    case MindTextureId::NoiseFine:
        return 0.035;
    case MindTextureId::CanvasWarm:
        return 0.048;
    }
    return 0;
}

} // namespace murmela::MindTextures
