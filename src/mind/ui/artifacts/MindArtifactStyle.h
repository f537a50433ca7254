#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

#include "foundation/ui/ScreenStyle.h"

class QLabel;
class QVBoxLayout;

// What the artifact renderers share: their colours, texts and the rounded panels they sit on.
namespace murmela::MindArtifactStyle {

// The system teal of the charts, chips and active rows.
QColor teal();
QColor indigo();
// The widget's text colour at `opacity`.
QColor primary(const QWidget *widget, qreal opacity = 1.0);
QColor secondary(const QWidget *widget);
// `color` at `opacity`.
QColor alpha(QColor color, qreal opacity);
// The Mind accent, readable as text on the widget's window.
QColor accent(const QWidget *widget);
// The card colour of the tiles and cards.
QColor cardFill(const QWidget *widget);

// `top` laid over `bottom`, opaque.
QColor over(const QColor &top, const QColor &bottom);

// A vertical stack filling `owner`, without margins.
QVBoxLayout *column(QWidget *owner, int spacing);
// The title as a wrapped heading (semibold, or medium), added to `layout`; null for none or empty.
QLabel *heading(const std::optional<QString> &title, QVBoxLayout *layout, bool medium = false);

// The text of `key` in the current UI language.
QString t(QStringView key);
// A plain-text label in `role`, `tone` and optionally bold.
QLabel *label(const QString &text, ScreenStyle::TextRole role, ScreenStyle::Tone tone = ScreenStyle::Tone::Primary,
    bool bold = false, QWidget *parent = nullptr);
// A plain-text label in `role` drawn in `color`, which it keeps (no tone follows the palette).
QLabel *tinted(const QString &text, ScreenStyle::TextRole role, const QColor &color, bool bold = false);
// Colours a label made by `tinted` anew.
void tint(QLabel *label, const QColor &color);

// "%d:%02d" of the whole seconds (truncated, negative and not finite as 0); minutes not capped.
QString formatTime(double seconds);

} // namespace murmela::MindArtifactStyle

namespace murmela {

// A rounded rectangle painted behind the widget's children: a fill and an optional outline.
class MindArtifactPanel : public QWidget
{
public:
    explicit MindArtifactPanel(qreal radius, QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    void setOutline(const QColor &outline, qreal width = 1);
    // A bar of `width` at the leading edge over the full height (a quote's bar).
    void setLeadingBar(const QColor &color, qreal width);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_outline;
    qreal m_outlineWidth = 0;
    QColor m_bar;
    qreal m_barWidth = 0;
};

} // namespace murmela
