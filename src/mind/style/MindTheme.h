#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include "mind/style/MindEnvironmentLook.h"
#include "mind/style/MindReadingStyle.h"

namespace murmela {

// The Mind window's palette: fixed dark chrome, three colours from the reading style in force
// and the environment, and the text styles made readable over the chrome. Computed on each call,
// so views follow a new style as soon as they redraw.
namespace MindTheme {

QColor lm3Page();
QColor lm3Panel();
QColor lm3InsetChrome();
QColor lm3CtaYellow();
QColor lm3CtaForeground();
// The chrome's text surfaces: page, panel, inset.
QList<QColor> lm3TextSurfaces();

// The environment's accent override when it is a colour, else the style's accent.
QColor accent(const MindReadingStyle &style, const MindEnvironmentLook &look);
// The style's card at min(panel opacity + 0.08, 0.96).
QColor cardFill(const MindReadingStyle &style, const MindEnvironmentLook &look);
// The style's panel at the panel opacity.
QColor panelFill(const MindReadingStyle &style, const MindEnvironmentLook &look);
// The same for the style in force (no notebook) and the current environment.
QColor accent();
QColor cardFill();
QColor panelFill();

// A text style: the Mind font and a colour readable over the chrome.
struct TextStyle
{
    QFont font;
    QColor color;
    bool upperCase = false;
    double letterSpacing = 0;
};
enum class Text { PaneTitle, CardTitle, SectionLabel, Muted };
TextStyle text(Text kind, const MindEnvironmentLook &look = MindEnvironmentLook::current());
// `plain` as the text style shows it (a section label in capitals).
QString shown(Text kind, const QString &plain);

// Style sheets of the three surfaces for the widget named `objectName`, each a rounded
// rectangle with its fill and border.
QString panelStyleSheet(const QString &objectName);
QString cardStyleSheet(const QString &objectName, bool active, const MindReadingStyle &style,
    const MindEnvironmentLook &look = MindEnvironmentLook::current());
QString previewShellStyleSheet(const QString &objectName, const MindReadingStyle &style,
    const MindEnvironmentLook &look = MindEnvironmentLook::current());

// An rgba() text for style sheets.
QString css(const QColor &color);

} // namespace MindTheme

enum class MindSourceHealth { Ready, Processing, Failed, Pending, Other };

namespace MindSourceHealths {
// Case-insensitive "ready", "processing", "failed", "pending"; anything else is Other.
MindSourceHealth from(const QString &status);
QColor foreground(MindSourceHealth health);
} // namespace MindSourceHealths

} // namespace murmela
