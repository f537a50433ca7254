/*
 * Turns a reading style and an environment look into the numbers and colours a backdrop is drawn
 * with. The offset functions are linear in the drift, so a smooth movement needs its `t` passed
 * through eased() first.
 */
#include "mind/style/MindBackdropModel.h"

#include <algorithm>
#include <cmath>

#include "mind/style/MindTheme.h"

namespace murmela {

namespace {

QPointF between(QPointF rest, QPointF far, double t)
{
    return rest + (far - rest) * t;
}

} // namespace

MindBackdropModel MindBackdropModel::of(MindReadingStyleId id, const MindEnvironmentLook &look)
{
    const MindReadingStyle style = MindReadingStyles::byId(id);
    MindBackdropModel model;
    model.page = MindTheme::page(look);
    model.inset = MindTheme::inset(look);
    model.accent = MindTheme::accent(style, look);
    // Levels other than 0 and 2 count as calm. With a multiplier of 1, calm gives 0.72 * 0.45 =
    // 0.324, and the accent glow's alpha becomes 0.324 * 0.12, about 0.039.
    const double effect = look.effectIntensity == 0 ? 0.0 : (look.effectIntensity == 2 ? 1.0 : 0.72);
    model.glowStrength = MindEnvironmentLook::glowMultiplier(id) * effect * 0.45;
    model.texture = MindEnvironmentLook::texture(id);
    // 100 percent gives 0.7; from 115 percent on the result stays at 0.805.
    model.textureIntensity = std::min(std::max(look.textureIntensity / 100.0, 0.0), 1.15) * 0.7;
    model.showImage = look.hasLocalBackgroundImage;
    // The look's default of 24 percent is raised to 0.55, while 80 percent gives 0.8.
    model.imageDim = std::max(look.imageDimPercent / 100.0, 0.55);
    model.imageBlur = look.imageBlur;
    model.imagePosition = look.imagePosition;
    return model;
}

QColor MindBackdropModel::accentGlowColor() const
{
    QColor color = accent;
    color.setAlphaF(float(glowStrength * 0.12));
    return color;
}

QColor MindBackdropModel::yellowGlowColor() const
{
    QColor color = MindTheme::lm3CtaYellow();
    color.setAlphaF(float(glowStrength * 0.06));
    return color;
}

QPointF MindBackdropModel::accentOffset(QSizeF size, double t)
{
    const double w = size.width(), h = size.height();
    return between({w * -0.22, h * -0.08}, {w * 0.20, h * 0.18}, t);
}

QPointF MindBackdropModel::yellowOffset(QSizeF size, double t)
{
    const double w = size.width(), h = size.height();
    return between({w * 0.24, h * 0.20}, {w * -0.25, h * -0.14}, t);
}

double MindBackdropModel::eased(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Half a cosine wave, slow at both ends: 0.25 gives about 0.146 and 0.5 gives 0.5.
    return 0.5 - 0.5 * std::cos(t * M_PI);
}

} // namespace murmela
