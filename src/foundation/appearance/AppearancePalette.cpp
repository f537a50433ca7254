#include "foundation/appearance/AppearancePalette.h"

namespace murmela {

namespace {

// A colour as red, green, blue and opacity, each from 0 to 1.
struct Shade
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double opacity = 1.0;
};

constexpr Shade withOpacity(Shade shade, double opacity)
{
    shade.opacity = opacity;
    return shade;
}

// The desktop's teal and label colours as a light and a dark appearance show them. Every palette
// that uses them is either light or dark, so each takes the variant of its own look.
constexpr Shade kTealLight {0.188, 0.690, 0.780};
constexpr Shade kTealDark {0.251, 0.784, 0.878};
constexpr Shade kPrimaryOnLight {0.0, 0.0, 0.0};
constexpr Shade kWhite {1.0, 1.0, 1.0};

// One palette: its colours in the order of AppearancePalette's. In the table below a line each:
// the fills (page, panel, card, active card); the inset, the accent and its soft tint; the texts
// (body, muted); the borders (panel, card, active card); whether it is a tinted one.
struct Look
{
    Shade page, panelFill, cardFill, cardActiveFill, insetFill, accent, accentSoft, bodyText, mutedText, panelBorder,
        cardBorder, cardActiveBorder;
    bool isClassic;
};

// clang-format off
constexpr Look kLight {
    {0.957, 0.965, 0.973}, {0.98, 0.984, 0.988}, {0.98, 0.984, 0.988}, withOpacity(kTealLight, 0.12),
    withOpacity(kPrimaryOnLight, 0.04), {0.02, 0.59, 0.41}, {0.925, 0.992, 0.961},
    {0.2, 0.255, 0.333}, {0.392, 0.455, 0.545},
    withOpacity(kPrimaryOnLight, 0.08), withOpacity(kPrimaryOnLight, 0.08), withOpacity(kTealLight, 0.55),
    false};
constexpr Look kDark {
    {0.059, 0.078, 0.098}, {0.102, 0.122, 0.149}, {0.137, 0.165, 0.2}, withOpacity(kTealDark, 0.18),
    {0.082, 0.102, 0.125}, {0.204, 0.827, 0.6}, {0.024, 0.306, 0.231},
    {0.796, 0.835, 0.882}, {0.58, 0.639, 0.722},
    withOpacity(kWhite, 0.1), withOpacity(kWhite, 0.08), withOpacity(kTealDark, 0.55),
    false};
constexpr Look kSlate {
    {0.91, 0.929, 0.949}, {0.973, 0.98, 0.988}, {0.945, 0.961, 0.976}, {0.88, 0.92, 0.96, 0.95},
    {0.886, 0.91, 0.941}, {0.28, 0.33, 0.41}, {0.91, 0.929, 0.949},
    {0.2, 0.255, 0.333}, {0.392, 0.455, 0.545},
    {0.58, 0.64, 0.72, 0.35}, {0.58, 0.64, 0.72, 0.28}, {0.28, 0.33, 0.41, 0.55},
    true};
constexpr Look kPaper {
    {0.933, 0.91, 0.863}, {0.98, 0.969, 0.949}, {0.961, 0.941, 0.91}, {0.92, 0.9, 0.86, 0.9},
    {0.922, 0.894, 0.847}, {0.36, 0.33, 0.29}, {0.941, 0.922, 0.89},
    {0.239, 0.22, 0.196}, {0.478, 0.451, 0.416},
    {0.81, 0.77, 0.71, 0.85}, {0.81, 0.77, 0.71, 0.7}, {0.36, 0.33, 0.29, 0.55},
    true};
constexpr Look kStone {
    {0.918, 0.918, 0.902}, {0.969, 0.969, 0.961}, {0.941, 0.941, 0.933}, {0.9, 0.9, 0.88, 0.95},
    {0.894, 0.894, 0.878}, {0.42, 0.45, 0.5}, {0.925, 0.925, 0.918},
    {0.247, 0.247, 0.229}, {0.42, 0.42, 0.4},
    withOpacity(kPrimaryOnLight, 0.1), withOpacity(kPrimaryOnLight, 0.08), {0.42, 0.45, 0.5, 0.55},
    true};
// clang-format on

QColor color(const Shade &shade)
{
    return QColor::fromRgbF(float(shade.r), float(shade.g), float(shade.b), float(shade.opacity));
}

AppearancePalette palette(const Look &look)
{
    return AppearancePalette {
        .page = color(look.page),
        .panelFill = color(look.panelFill),
        .cardFill = color(look.cardFill),
        .cardActiveFill = color(look.cardActiveFill),
        .insetFill = color(look.insetFill),
        .accent = color(look.accent),
        .accentSoft = color(look.accentSoft),
        .bodyText = color(look.bodyText),
        .mutedText = color(look.mutedText),
        .panelBorder = color(look.panelBorder),
        .cardBorder = color(look.cardBorder),
        .cardActiveBorder = color(look.cardActiveBorder),
        .isClassic = look.isClassic,
    };
}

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

AppearancePalette AppearancePalette::darkForm(UiTheme theme)
{
    const AppearancePalette themed = resolve(theme, true);
    return themed.page.lightnessF() < 0.5 ? themed : dark();
}

AppearancePalette AppearancePalette::light()
{
    return palette(kLight);
}

AppearancePalette AppearancePalette::dark()
{
    return palette(kDark);
}

AppearancePalette AppearancePalette::slate()
{
    return palette(kSlate);
}

AppearancePalette AppearancePalette::paper()
{
    return palette(kPaper);
}

AppearancePalette AppearancePalette::stone()
{
    return palette(kStone);
}

} // namespace murmela
