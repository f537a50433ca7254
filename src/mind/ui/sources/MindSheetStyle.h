#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

class QPushButton;
class QWidget;

// The colours and small pieces of the add-sources sheet, which is always drawn dark.
namespace murmela::MindSheetStyle {

inline QColor page()
{
    return QColor::fromRgbF(0.10f, 0.10f, 0.11f);
}
inline QColor insetChrome()
{
    return QColor::fromRgbF(0.14f, 0.14f, 0.15f);
}
inline QColor panel()
{
    return QColor::fromRgbF(0.12f, 0.12f, 0.13f);
}
inline QColor cta()
{
    return QColor::fromRgbF(0.95f, 0.78f, 0.18f);
}
inline QColor ctaForeground()
{
    return QColor::fromRgbF(0.12f, 0.12f, 0.12f);
}
inline QColor accent()
{
    return QColor(0x5a, 0xa2, 0xff);
}
inline QList<QColor> textSurfaces()
{
    return {page(), panel(), insetChrome()};
}
// White at `opacity` made readable over the sheet's surfaces.
QColor readableWhite(double opacity, double minimumContrast);

// The dark palette and the sheet's style sheet, set on its top widget.
void applyDarkAppearance(QWidget *sheet);
// A prominent button filled with `fill`, its text in `text`.
void makeProminent(QPushButton *button, const QColor &fill, const QColor &text);
// The text of `key` with its "%@" filled by `numbers`, written in the UI language's locale.
QString formatCounts(QStringView key, const QList<qint64> &numbers);
// Muted, small text.
QString mutedStyle(int pixelSize = 12);

} // namespace murmela::MindSheetStyle
