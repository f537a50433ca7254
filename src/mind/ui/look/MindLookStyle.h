#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

class QLabel;
class QWidget;

// Small shared pieces of the environment panels.
namespace murmela::MindLookStyle {

// The surfaces the panels' texts are measured on: the chrome colours the Mind appearance gives.
QList<QColor> textSurfaces();
// White at `opacity`, made readable over textSurfaces() with `minimum`.
QColor readableWhite(double opacity, double minimum);
// Paints `label`'s text in `color`.
void setTextColor(QLabel *label, const QColor &color);
// A label of `key`'s text at `pointSize` (0: the widget's size), semibold when `strong`.
QLabel *label(QStringView key, double pointSize, bool strong, QWidget *parent = nullptr);
// The caption and subheadline sizes of the panels, from the application font.
double captionSize();
double subheadlineSize();

} // namespace murmela::MindLookStyle
