#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointF>
#include <QString>

#include "foundation/appearance/MindTexture.h"
#include "foundation/config/UiTheme.h"
#include "mind/style/MindReadingStyle.h"

namespace murmela {

// What the Mind look takes from the user's environment overrides: the accent, the strengths of
// the backdrop's effects and texture, the panels' opacity, the own background picture and the
// text font. The environment preferences install a provider and announce their changes; until
// then every value is the environment's default.
struct MindEnvironmentLook
{
    std::optional<QColor> accentOverride; // a valid colour from the override's hex text
    std::optional<QColor> backgroundOverride; // the canvas beneath the panes
    std::optional<QColor> bodyOverride; // the panes' body text, before the contrast rule
    int effectIntensity = 1; // 0 off, 1 calm, 2 expressive
    int textureIntensity = 100; // percent
    int panelOpacityPercent = 82;
    bool hasLocalBackgroundImage = false;
    QString backgroundImagePath;
    int imageBlur = 0;
    int imageDimPercent = 24;
    QPointF imagePosition {0.5, 0.5}; // a unit point
    // The Mind text font of a size and weight (font choice and text scale applied); none: the system's.
    std::function<QFont(double size, QFont::Weight weight)> font;

    QFont mindFont(double size, QFont::Weight weight) const;

    using Provider = std::function<MindEnvironmentLook()>;
    static void setProvider(Provider provider);
    static MindEnvironmentLook current();

    // The texture of a reading style: `default` by the application theme (paper grain for paper,
    // none for dark, fine noise otherwise); none for the dark styles.
    static std::optional<MindTextureId> texture(MindReadingStyleId id);
    // The same under `theme`; the one table of the styles' textures.
    static std::optional<MindTextureId> texture(MindReadingStyleId id, UiTheme theme);
    // The styles whose glow is softened: navy, aurora and frost give 0.55, the others 1.
    static double glowMultiplier(MindReadingStyleId id);
};

// Announces a change of the environment look to the views that follow it. Main thread.
class MindEnvironmentLookNotifier final : public QObject
{
    Q_OBJECT

public:
    static MindEnvironmentLookNotifier &shared();
    void announce() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

} // namespace murmela
