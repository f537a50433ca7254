#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// How well the texts of a window read: each shown text's colour against the background it is
// drawn on, as the widgets' palettes (style sheet colours included) say.
namespace murmela::TextContrast {

// The least contrast a text needs to read (WCAG 2, AA for body text).
inline constexpr double kMinimum = 4.5;

// One text that reads below the minimum.
struct Finding
{
    QString widget; // its class, with "#objectName" when it has one
    QString text;
    QColor ink; // the text colour as shown, a translucent one laid over the background
    QColor ground;
    double ratio = 0;
};

// `top` laid over the opaque `bottom` by its alpha; opaque.
QColor over(const QColor &top, const QColor &bottom);
// The background `widget` draws its text on: its own panel (a push button's, a field's) or the
// nearest ancestor that fills its background, translucent ones laid over what is under them.
QColor groundOf(const QWidget &widget);
// The colour `widget`'s text shows in over groundOf(widget), or none when it shows no text
// (hidden, disabled, empty).
std::optional<QColor> inkOf(const QWidget &widget);
// Every shown, enabled text of `root` and its descendants that reads below `minimum`, in tree
// order: labels, buttons, check boxes, group titles, combo boxes and text fields.
QList<Finding> below(const QWidget &root, double minimum = kMinimum);
// "1.9:1 QLabel#error "Could not save" (#d70015 on #1e1e1e)", for a report.
QString describe(const Finding &finding);

} // namespace murmela::TextContrast
