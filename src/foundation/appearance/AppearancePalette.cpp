#include "foundation/appearance/AppearancePalette.h"

namespace murmela {

namespace {

QColor rgb(double r, double g, double b, double opacity = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(opacity));
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The desktop's teal and label colours as a light and a dark appearance show them. Every palette
// that uses them is either light or dark, so each takes the variant of its own look.
const QColor kTealLight = rgb(0.188, 0.690, 0.780);
const QColor kTealDark = rgb(0.251, 0.784, 0.878);
const QColor kPrimaryOnLight = rgb(0.0, 0.0, 0.0);
const QColor kWhite = rgb(1.0, 1.0, 1.0);

} // namespace

AppearancePalette AppearancePalette::resolve(UiTheme theme, bool isDark)
{
    switch (theme) {
    case UiTheme::System:
        return isDark ? dark() : light();
    case UiTheme::Light:
        return light();
    case UiTheme::Dark:
        return dark();
    case UiTheme::Medium:
    case UiTheme::Slate:
        return slate();
    case UiTheme::Paper:
        return paper();
    case UiTheme::Stone:
        return stone();
    }
    return light();
}

AppearancePalette AppearancePalette::light()
{
    return AppearancePalette {
        .page = rgb(0.957, 0.965, 0.973),
        .panelFill = rgb(0.98, 0.984, 0.988),
        .cardFill = rgb(0.98, 0.984, 0.988),
        .cardActiveFill = withOpacity(kTealLight, 0.12),
        .insetFill = withOpacity(kPrimaryOnLight, 0.04),
        .accent = rgb(0.02, 0.59, 0.41),
        .accentSoft = rgb(0.925, 0.992, 0.961),
        .bodyText = rgb(0.2, 0.255, 0.333),
        .mutedText = rgb(0.392, 0.455, 0.545),
        .panelBorder = withOpacity(kPrimaryOnLight, 0.08),
        .cardBorder = withOpacity(kPrimaryOnLight, 0.08),
        .cardActiveBorder = withOpacity(kTealLight, 0.55),
        .isClassic = false,
    };
}

AppearancePalette AppearancePalette::dark()
{
    return AppearancePalette {
        .page = rgb(0.059, 0.078, 0.098),
        .panelFill = rgb(0.102, 0.122, 0.149),
        .cardFill = rgb(0.137, 0.165, 0.2),
        .cardActiveFill = withOpacity(kTealDark, 0.18),
        .insetFill = rgb(0.082, 0.102, 0.125),
        .accent = rgb(0.204, 0.827, 0.6),
        .accentSoft = rgb(0.024, 0.306, 0.231),
        .bodyText = rgb(0.796, 0.835, 0.882),
        .mutedText = rgb(0.58, 0.639, 0.722),
        .panelBorder = withOpacity(kWhite, 0.1),
        .cardBorder = withOpacity(kWhite, 0.08),
        .cardActiveBorder = withOpacity(kTealDark, 0.55),
        .isClassic = false,
    };
}

AppearancePalette AppearancePalette::slate()
{
    return AppearancePalette {
        .page = rgb(0.91, 0.929, 0.949),
        .panelFill = rgb(0.973, 0.98, 0.988),
        .cardFill = rgb(0.945, 0.961, 0.976),
        .cardActiveFill = rgb(0.88, 0.92, 0.96, 0.95),
        .insetFill = rgb(0.886, 0.91, 0.941),
        .accent = rgb(0.28, 0.33, 0.41),
        .accentSoft = rgb(0.91, 0.929, 0.949),
        .bodyText = rgb(0.2, 0.255, 0.333),
        .mutedText = rgb(0.392, 0.455, 0.545),
        .panelBorder = rgb(0.58, 0.64, 0.72, 0.35),
        .cardBorder = rgb(0.58, 0.64, 0.72, 0.28),
        .cardActiveBorder = rgb(0.28, 0.33, 0.41, 0.55),
        .isClassic = true,
    };
}

AppearancePalette AppearancePalette::paper()
{
    return AppearancePalette {
        .page = rgb(0.933, 0.91, 0.863),
        .panelFill = rgb(0.98, 0.969, 0.949),
        .cardFill = rgb(0.961, 0.941, 0.91),
        .cardActiveFill = rgb(0.92, 0.9, 0.86, 0.9),
        .insetFill = rgb(0.922, 0.894, 0.847),
        .accent = rgb(0.36, 0.33, 0.29),
        .accentSoft = rgb(0.941, 0.922, 0.89),
        .bodyText = rgb(0.239, 0.22, 0.196),
        .mutedText = rgb(0.478, 0.451, 0.416),
        .panelBorder = rgb(0.81, 0.77, 0.71, 0.85),
        .cardBorder = rgb(0.81, 0.77, 0.71, 0.7),
        .cardActiveBorder = rgb(0.36, 0.33, 0.29, 0.55),
        .isClassic = true,
    };
}

AppearancePalette AppearancePalette::stone()
{
    return AppearancePalette {
        .page = rgb(0.918, 0.918, 0.902),
        .panelFill = rgb(0.969, 0.969, 0.961),
        .cardFill = rgb(0.941, 0.941, 0.933),
        .cardActiveFill = rgb(0.9, 0.9, 0.88, 0.95),
        .insetFill = rgb(0.894, 0.894, 0.878),
        .accent = rgb(0.42, 0.45, 0.5),
        .accentSoft = rgb(0.925, 0.925, 0.918),
        .bodyText = rgb(0.247, 0.247, 0.229),
        .mutedText = rgb(0.42, 0.42, 0.4),
        .panelBorder = withOpacity(kPrimaryOnLight, 0.1),
        .cardBorder = withOpacity(kPrimaryOnLight, 0.08),
        .cardActiveBorder = rgb(0.42, 0.45, 0.5, 0.55),
        .isClassic = true,
    };
}

} // namespace murmela
