#pragma once

#include <optional>

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "mind/style/MindEnvironmentLook.h"
#include "mind/style/MindReadingStyle.h"

namespace murmela {

// What the Mind window's backdrop draws for a style and an environment: the accent, the two
// glows' strength, sizes and resting places, the texture and the background picture's dim.
struct MindBackdropModel
{
    QColor page; // the canvas: the environment's background colour, else the dark page
    QColor inset; // the gradient's band over it: the canvas too when the user chose one
    QColor accent;
    double glowStrength = 0; // g: the style's multiplier x effect level x 0.45
    std::optional<MindTextureId> texture;
    double textureIntensity = 0; // at most 0.805
    bool showImage = false;
    double imageDim = 0.55; // never below 0.55
    double imageBlur = 0;
    QPointF imagePosition {0.5, 0.5};

    static MindBackdropModel of(MindReadingStyleId id, const MindEnvironmentLook &look);

    QColor accentGlowColor() const;
    QColor yellowGlowColor() const;
    static constexpr double kAccentBlur = 54;
    static constexpr double kYellowBlur = 48;
    // The circles' diameters for a backdrop of `size`: 0.58 and 0.48 of its width.
    static double accentDiameter(QSizeF size) { return size.width() * 0.58; }
    static double yellowDiameter(QSizeF size) { return size.width() * 0.48; }
    // The circles' offsets from the centre at drift `t`: 0 the resting place, 1 the far end.
    static QPointF accentOffset(QSizeF size, double t);
    static QPointF yellowOffset(QSizeF size, double t);
    // The eased drift of one 18-second leg, `t` from 0 to 1.
    static double eased(double t);
    static constexpr int kLegMilliseconds = 18000;
};

} // namespace murmela
