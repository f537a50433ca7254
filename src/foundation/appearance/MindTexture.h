#pragma once

#include <array>
#include <optional>

#include <QString>

namespace murmela {

// The textures of the Mind workspace, in order.
enum class MindTextureId { PaperGrain, LinenWeave, NoiseFine, CanvasWarm };

namespace MindTextures {

inline constexpr std::array<MindTextureId, 4> allCases {
    MindTextureId::PaperGrain, MindTextureId::LinenWeave, MindTextureId::NoiseFine, MindTextureId::CanvasWarm};

// The tile's file name without extension: "paper-grain", "linen-weave", "noise-fine", "canvas-warm".
QString resourceName(MindTextureId id);
// The texture whose file name is `name`; none for any other text.
std::optional<MindTextureId> fromResourceName(const QString &name);
// The tile's resource path, ":/textures/<name>.svg".
QString resourcePath(MindTextureId id);
// The opacity at full intensity: 0.05, 0.045, 0.035 and 0.048.
double baseOpacity(MindTextureId id);

} // namespace MindTextures

} // namespace murmela
