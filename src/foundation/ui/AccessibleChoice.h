#pragma once

#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace murmela {

// What assistive technology is told about controls whose widgets say it wrong by themselves.
namespace AccessibleChoice {

// `button` is one of a set of choices of which one holds (a theme card, a row picked with a
// press): a screen reader hears a radio button, checked when it is the choice, pressed by its
// action. Call before the button is first shown.
void markExclusive(QAbstractButton *button);

// `button` is one of a window's tabs: a screen reader hears a page tab, selected while it is the
// current one (checked), pressed by its action. Call before the button is first shown.
void markTab(QAbstractButton *button);

// Turns on `field`'s clear button, named for a screen reader in the language shown: Qt's own
// clear button has a symbol and no name.
void enableClearButton(QLineEdit *field);

// The text a person reads from `markdown` (the marks dropped), for a label's accessible name.
QString plainText(const QString &markdown);

// A label drawing `markdown`, named with the text it shows.
QLabel *markdownLabel(const QString &markdown, QWidget *parent = nullptr);

} // namespace AccessibleChoice

} // namespace murmela
