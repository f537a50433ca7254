/*
 * Gives the add-sources sheet its dark look and formats its small texts. The dark appearance is
 * set twice, as a palette and as a style sheet, both built from the same colour functions. White
 * text passes through one contrast helper, so its shades are judged against the sheet's own
 * surfaces. Number formatting follows the app's language.
 */
#include "mind/ui/sources/MindSheetStyle.h"

#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/ScreenStyle.h"

namespace murmela::MindSheetStyle {

// The shade is checked against page, panel and inset chrome together, as the same text colour may
// appear on each of them.
QColor readableWhite(double opacity, double minimumContrast)
{
    QColor white = Qt::white;
    white.setAlphaF(float(opacity));
    return MindColorContrast::readable(textSurfaces(), white, minimumContrast);
}

void applyDarkAppearance(QWidget *sheet)
{
    QPalette palette = sheet->palette();
    const QColor text = readableWhite(0.92, 4.5);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Only the three main text roles differ when disabled: darker(170) divides the colour's
        // brightness value by 1.7, so 255 would become 150.
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, page());
        palette.setColor(group, QPalette::Base, insetChrome());
        palette.setColor(group, QPalette::AlternateBase, panel());
        palette.setColor(group, QPalette::Button, insetChrome());
        palette.setColor(group, QPalette::WindowText, off ? text.darker(170) : text);
        palette.setColor(group, QPalette::Text, off ? text.darker(170) : text);
        palette.setColor(group, QPalette::ButtonText, off ? text.darker(170) : text);
        palette.setColor(group, QPalette::PlaceholderText, readableWhite(0.45, 3));
        palette.setColor(group, QPalette::Highlight, accent());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, accent());
    }
    sheet->setPalette(palette);
    // Lets the sheet paint its own background from the palette.
    sheet->setAutoFillBackground(true);
    // The application's theme styles widgets of its own; the sheet states its dark look outright.
    sheet->setStyleSheet(QStringLiteral(
        "#mind-add-sources, #mind-add-sources-content { background: %1; }"
        " QLabel, QCheckBox, QToolButton { color: %2; }"
        " QLineEdit, QPlainTextEdit { background: %3; color: %2;"
        " border: 1px solid rgba(255, 255, 255, 26); border-radius: 6px; padding: 4px; }"
        " QPushButton { background: %3; color: %2; border: 1px solid rgba(255, 255, 255, 26);"
        " border-radius: 7px; padding: 5px 12px; }"
        " QPushButton:disabled, QLabel:disabled, QCheckBox:disabled, QToolButton:disabled { color: %4; }"
        " QProgressBar { background: %3; border: none; border-radius: 2px; }"
        " QProgressBar::chunk { background: %5; border-radius: 2px; }"
        " QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#mind-sheet-scroll-content { background: transparent; }")
                             .arg(page().name(), text.name(), insetChrome().name(), readableWhite(0.4, 2).name(),
                                 accent().name()));
}

// The requested fill may be adjusted for the text, and the disabled fill derives from the adjusted
// one. The button's own style sheet wins over the general button rule set on the sheet.
void makeProminent(QPushButton *button, const QColor &requestedFill, const QColor &text)
{
    const QColor fill = ScreenStyle::readableFill(requestedFill, text);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 7px;"
                                         " padding: 6px 14px; font-weight: 600; }"
                                         " QPushButton:disabled { background: %3; color: %4; }")
                              .arg(fill.name(), text.name(), fill.darker(220).name(), text.lighter(180).name()));
}

// Digits are grouped as the UI language does it: 1234567 becomes "1,234,567" in English. Numbers
// are passed on in the order given.
QString formatCounts(QStringView key, const QList<qint64> &numbers)
{
    const QLocale locale(toRaw(AppLanguageStore::shared().current()));
    QStringList filled;
    for (const qint64 number : numbers)
        filled.append(locale.toString(number));
    return AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), filled);
}

// Returns bare declarations without a selector, to be set directly on a widget.
QString mutedStyle(int pixelSize)
{
    return QStringLiteral("color: %1; font-size: %2px;").arg(readableWhite(0.55, 3).name()).arg(pixelSize);
}

} // namespace murmela::MindSheetStyle
