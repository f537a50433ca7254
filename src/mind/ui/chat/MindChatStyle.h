#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace murmela {

// The colours of the chat column: the dark Mind surfaces on a dark desktop, the theme's own
// surfaces on a light one, with text colours made readable against all three.
struct MindChatColors
{
    QColor page;
    QColor panel;
    QColor inset;
    QColor text;
    QColor secondary;
    QColor accent;
    QColor accentSoft;
    QColor accentInk; // the accent as text: readable on the surfaces and on the soft accent
    QColor ctaFill;
    QColor ctaForeground;
    QColor hairline;
    bool dark = false;

    // The colours of the theme in force now.
    static MindChatColors current();
};

// A rounded panel painted in one fill with a thin border, without a style sheet.
class MindChatCard : public QWidget
{
public:
    explicit MindChatCard(QWidget *parent = nullptr);

    void setColors(const QColor &fill, const QColor &border);
    void setRadius(qreal radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Rows of a band the painter keeps on its own thread: fills take 3 spans a row, the edge 2.
    static constexpr int kBandDeviceRows = 30;

    QColor m_fill;
    QColor m_border;
    qreal m_radius = 12;
};

namespace MindChatStyle {

// The text of `key` in the current UI language.
QString t(QStringView key);

// A label of word-wrapped plain text the user can select.
QLabel *selectableText(const QString &text, QWidget *parent = nullptr);
// `base` at `points` points (scaled like the application font) and `weight`.
QFont font(qreal points, QFont::Weight weight = QFont::Normal);
QFont monospace(qreal points);
// A flat button showing the theme icon `icon`, or `glyph` where the theme has none.
QToolButton *iconButton(const QString &icon, const QString &glyph, const QString &tooltip, QWidget *parent = nullptr);
// Sets the label's text colour.
void tint(QWidget *widget, const QColor &color);

} // namespace MindChatStyle

} // namespace murmela
