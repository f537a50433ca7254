#pragma once

#include <optional>

#include "foundation/appearance/MindTexture.h"
#include "foundation/config/UiTheme.h"
#include "sync/MindAppearanceSink.h"

namespace murmela {

// The texture each reading style lays over the backdrop, and how much it softens the glow.
namespace MindEnvironmentTextures {

// The texture of `style`; the default style follows `theme` (paper grain on paper, none on dark,
// fine noise on every other theme, the system one whatever the desktop's mode).
std::optional<MindTextureId> texture(MindReadingStyleId style, UiTheme theme);
// The same under the application's theme at this moment. Main thread.
std::optional<MindTextureId> texture(MindReadingStyleId style);
// The factor of the backdrop glow's opacity: 0.55 for navy, aurora and frost, else 1.
double gelOpacityMultiplier(MindReadingStyleId style);

} // namespace MindEnvironmentTextures

} // namespace murmela
