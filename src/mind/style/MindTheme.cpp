/*
 * Computes the colours, text styles and style sheets of the Mind window from three sources: fixed
 * dark chrome colours, the reading style in force and the overrides in a MindEnvironmentLook. Text
 * colours pass a contrast check against the surfaces they lie on before they are handed out. The
 * overloads without arguments fetch the style and look themselves and forward to those that take
 * them. The count of open windows is the only state kept here, and MindReadingStyles::all() reads
 * it to choose its default style. The last part maps source status words to a health value and its
 * colour.
 */
#include "mind/style/MindTheme.h"

#include <algorithm>

#include "foundation/appearance/MindColorContrast.h"
#include "mind/style/MindReadingStyleStore.h"

namespace murmela {

namespace MindTheme {

namespace {

QColor rgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Replaces the colour's alpha rather than multiplying it. The clamp keeps a sum or percentage
// outside 0 to 1 from reaching setAlphaF().
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

double panelOpacity(const MindEnvironmentLook &look)
{
    return look.panelOpacityPercent / 100.0;
}

// Measured over the fixed chrome surfaces, so a background override in the look does not enter
// into it; bodyInk() is the one that follows the override.
QColor readableWhite(double opacity, double minimum)
{
    return MindColorContrast::readable(lm3TextSurfaces(), QColor::fromRgbF(1, 1, 1, float(opacity)), minimum);
}

MindReadingStyle styleInForce()
{
    return MindReadingStyleStore::shared().effectiveStyle();
}

} // namespace

QColor lm3Page()
{
    return rgb(0.10, 0.10, 0.11);
}

QColor lm3Panel()
{
    return rgb(0.16, 0.16, 0.17);
}

QColor lm3InsetChrome()
{
    return rgb(0.14, 0.14, 0.15);
}

QColor lm3CtaYellow()
{
    return rgb(0.95, 0.78, 0.18);
}

QColor lm3CtaForeground()
{
    return rgb(0.12, 0.12, 0.12);
}

// The contrast checks for chrome text run over this list, so a new surface that carries such text
// belongs here too.
QList<QColor> lm3TextSurfaces()
{
    return {lm3Page(), lm3Panel(), lm3InsetChrome()};
}

// An override that is set but holds an invalid QColor counts as none. A valid one replaces both
// page and inset; the panel keeps its fixed colour.
QColor page(const MindEnvironmentLook &look)
{
    return look.backgroundOverride && look.backgroundOverride->isValid() ? *look.backgroundOverride : lm3Page();
}

QColor inset(const MindEnvironmentLook &look)
{
    return look.backgroundOverride && look.backgroundOverride->isValid() ? *look.backgroundOverride : lm3InsetChrome();
}

QList<QColor> textSurfaces(const MindEnvironmentLook &look)
{
    return {page(look), lm3Panel(), inset(look)};
}

namespace {

// The body ink at `opacity`, or as faint below it as still reads over every surface.
QColor bodyInk(const MindEnvironmentLook &look, double opacity)
{
    const QList<QColor> surfaces = textSurfaces(look);
    const QColor requested = look.bodyOverride && look.bodyOverride->isValid() ? *look.bodyOverride : QColor(Qt::white);
    // The solid ink is made readable first; the loop then only has to look for the faintest alpha.
    QColor ink = MindColorContrast::readable(surfaces, requested, 4.5);
    // Faded, the ink is laid over each surface: it stays as faint as it may and still reads.
    for (double alpha = std::min(opacity, 1.0); alpha < 1.0; alpha += 0.05) {
        bool reads = true;
        for (const QColor &surface : surfaces) {
            // What the eye sees is the ink mixed with the surface. White at 0.55 over a panel red
            // of 0.16 shows as 0.55 + 0.16 * 0.45 = 0.622, and that mix is what gets measured.
            const auto mix = [alpha](float top, float bottom) { return float(top * alpha + bottom * (1 - alpha)); };
            const QColor shown = QColor::fromRgbF(mix(ink.redF(), surface.redF()), mix(ink.greenF(), surface.greenF()),
                mix(ink.blueF(), surface.blueF()));
            reads = reads && MindColorContrast::contrastRatio(shown, surface) >= 4.5;
        }
        if (reads)
            return withAlpha(ink, alpha);
    }
    // Reached when full opacity was asked for, since the loop then never runs, or when no fainter
    // step reads over every surface.
    return withAlpha(ink, 1);
}

bool hasBodyOverride(const MindEnvironmentLook &look)
{
    return look.bodyOverride && look.bodyOverride->isValid();
}

} // namespace

QColor bodyText(const MindEnvironmentLook &look)
{
    // A colour the user picked is shown as picked; the chrome's own ink is white at 92 %.
    return bodyInk(look, hasBodyOverride(look) ? 1.0 : 0.92);
}

// These are starting values: bodyInk() raises them in steps of 0.05 until the text reads, so muted
// text can come out stronger than asked.
QColor mutedText(const MindEnvironmentLook &look)
{
    return bodyInk(look, hasBodyOverride(look) ? 0.7 : 0.55);
}

QPalette windowPalette(const MindEnvironmentLook &look)
{
    const QColor text = bodyText(look);
    const QColor muted = mutedText(look);
    // Roles not set below keep the application's default palette.
    QPalette palette;
    palette.setColor(QPalette::Window, page(look));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, inset(look));
    palette.setColor(QPalette::AlternateBase, lm3Panel());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, lm3Panel());
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, lm3Panel());
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, lm3CtaYellow());
    palette.setColor(QPalette::HighlightedText, lm3CtaForeground());
    palette.setColor(
        QPalette::Link, MindColorContrast::readable(textSurfaces(look), QColor::fromRgbF(0.49f, 0.83f, 0.99f), 4.5));
    palette.setColor(QPalette::Light, lm3Panel().lighter(140));
    palette.setColor(QPalette::Midlight, lm3Panel().lighter(120));
    palette.setColor(QPalette::Mid, lm3Panel());
    palette.setColor(QPalette::Dark, lm3Page().darker(130));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Must follow the calls above: setColor() without a group writes all groups and would
    // overwrite these disabled colours.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    return palette;
}

namespace {
int &openWindows()
{
    static int count = 0;
    return count;
}
} // namespace

void windowOpened()
{
    ++openWindows();
}

// Stops at zero, so a close without a matching open cannot make the next open window count as
// closed.
void windowClosed()
{
    openWindows() = std::max(0, openWindows() - 1);
}

bool windowOpen()
{
    return openWindows() > 0;
}

QColor accent(const MindReadingStyle &style, const MindEnvironmentLook &look)
{
    return look.accentOverride && look.accentOverride->isValid() ? *look.accentOverride : style.accent;
}

QColor cardFill(const MindReadingStyle &style, const MindEnvironmentLook &look)
{
    // Cards are a little more solid than the panel under them, up to a cap: a panel at 80 % gives
    // 0.88, one at 90 % would give 0.98 and is cut to 0.96.
    return withAlpha(style.card, std::min(panelOpacity(look) + 0.08, 0.96));
}

QColor panelFill(const MindReadingStyle &style, const MindEnvironmentLook &look)
{
    return withAlpha(style.panel, panelOpacity(look));
}

// This and the next two read style and look afresh on each call, so a view has to ask again after
// a change.
QColor accent()
{
    return accent(styleInForce(), MindEnvironmentLook::current());
}

QColor cardFill()
{
    return cardFill(styleInForce(), MindEnvironmentLook::current());
}

QColor panelFill()
{
    return panelFill(styleInForce(), MindEnvironmentLook::current());
}

// Titles must reach a contrast of 4.5, section labels and muted text only 3.
TextStyle text(Text kind, const MindEnvironmentLook &look)
{
    switch (kind) {
    case Text::PaneTitle:
        return {look.mindFont(16, QFont::DemiBold), readableWhite(0.92, 4.5)};
    case Text::CardTitle:
        return {look.mindFont(14, QFont::Medium), readableWhite(0.92, 4.5)};
    case Text::SectionLabel:
        return {look.mindFont(11, QFont::DemiBold), readableWhite(0.55, 3), true, 0.8};
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case Text::Muted:
        break;
    }
    return {look.mindFont(12, QFont::Normal), readableWhite(0.55, 3)};
}

// Upper case can lengthen the text, as "ß" becomes "SS", so measure the result and not `plain`.
QString shown(Text kind, const QString &plain)
{
    return kind == Text::SectionLabel ? plain.toUpper() : plain;
}

// Red, green and blue are written from 0 to 255, alpha as a fraction: white at 0.06 gives
// "rgba(255, 255, 255, 0.060)". QString::number() writes a decimal point in every locale, which a
// style sheet needs.
QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// The # selector limits the rule to the widget whose objectName() equals `objectName`, so its
// children do not get the border and padding.
QString panelStyleSheet(const QString &objectName)
{
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; padding: 14px; }")
        .arg(objectName, css(lm3Panel()), css(QColor::fromRgbF(1, 1, 1, 0.06f)));
}

QString cardStyleSheet(
    const QString &objectName, bool active, const MindReadingStyle &style, const MindEnvironmentLook &look)
{
    // An active card's border keeps the style's own accent, whatever the override.
    const QColor fill = active ? withAlpha(style.accentSoft, 0.72) : cardFill(style, look);
    const QColor border = active ? withAlpha(style.accent, 0.5) : style.border;
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; padding: 10px; }")
        .arg(objectName, css(fill), css(border));
}

// Only the fill follows the look, through the panel opacity; the border is the style's own.
QString previewShellStyleSheet(
    const QString &objectName, const MindReadingStyle &style, const MindEnvironmentLook &look)
{
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; padding: 12px; }")
        .arg(objectName, css(panelFill(style, look)), css(style.border));
}

} // namespace MindTheme

namespace MindSourceHealths {

// Case does not matter, but the whole word must match: "READY" is Ready, while "ready " with a
// trailing space is Other.
MindSourceHealth from(const QString &status)
{
    const QString lower = status.toLower();
    if (lower == QLatin1String("ready"))
        return MindSourceHealth::Ready;
    if (lower == QLatin1String("processing"))
        return MindSourceHealth::Processing;
    if (lower == QLatin1String("failed"))
        return MindSourceHealth::Failed;
    if (lower == QLatin1String("pending"))
        return MindSourceHealth::Pending;
    return MindSourceHealth::Other;
}

QColor foreground(MindSourceHealth health)
{
    switch (health) {
    case MindSourceHealth::Ready:
        return QColor::fromRgbF(0.55f, 0.90f, 0.65f);
    case MindSourceHealth::Processing:
        return MindTheme::lm3CtaYellow();
    case MindSourceHealth::Failed:
        return QColor::fromRgbF(0.95f, 0.45f, 0.42f);
    // Pending and Other share the muted colour.
    default:
        return MindTheme::text(MindTheme::Text::Muted).color;
    }
}

} // namespace MindSourceHealths

} // namespace murmela
