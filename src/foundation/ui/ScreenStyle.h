#pragma once

#include <QColor>

class QAbstractButton;
class QLabel;
class QWidget;

// Text styles shared by the application's screens, named after the roles the layouts use.
namespace murmela::ScreenStyle {

enum class TextRole { Title2, Title3, Headline, Body, Caption, Caption2 };
enum class Tone { Primary, Secondary, Tertiary, Danger, Warning, Success };

// Sets the label's font size and weight for `role` relative to the application font.
void applyText(QLabel *label, TextRole role, bool bold = false, bool medium = false);
// Colours the label's text for `tone`.
void applyTone(QLabel *label, Tone tone);
// Colours the button's text for `tone`, readable on its face and, flat, on the window.
void applyTone(QAbstractButton *button, Tone tone);
// A label with both applied, showing its text as plain text.
QLabel *label(QWidget *parent, TextRole role, Tone tone = Tone::Primary, bool bold = false);

QColor toneColor(const QWidget *widget, Tone tone);
// `fill` darkened or lightened just enough that `text` on it reads at 4.5:1 (a chip, a
// prominent button); `fill` itself when it already does.
QColor readableFill(const QColor &fill, const QColor &text);

} // namespace murmela::ScreenStyle
