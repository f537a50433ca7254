#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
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

// The canvas beneath the panes: the environment's background colour, else the dark page.
QColor page(const MindEnvironmentLook &look = MindEnvironmentLook::current());
// The chrome's inset over that canvas: the canvas itself when the user chose one.
QColor inset(const MindEnvironmentLook &look = MindEnvironmentLook::current());
// The surfaces the panes' texts stand on: the canvas, the panel and the inset chrome.
QList<QColor> textSurfaces(const MindEnvironmentLook &look = MindEnvironmentLook::current());
// The panes' body text: the environment's body colour, else white at 92 %, made readable over
// textSurfaces() by the contrast rule (a replacement where it would not read).
QColor bodyText(const MindEnvironmentLook &look = MindEnvironmentLook::current());
// The same ink faded for secondary texts, as far as it still reads over those surfaces.
QColor mutedText(const MindEnvironmentLook &look = MindEnvironmentLook::current());
// The palette of the Mind window: the chrome's fills, the body text over them and the yellow
// selection. Every pane below the window draws from it.
QPalette windowPalette(const MindEnvironmentLook &look = MindEnvironmentLook::current());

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

// While a Mind window is open its pieces draw on the window's dark chrome, whatever the
// desktop's scheme; pieces shown on their own follow the scheme. Main thread.
void windowOpened();
void windowClosed();
bool windowOpen();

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
