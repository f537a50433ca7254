/*
 * Supplies the colours, labels and painted panel that the artifact views share. Colours come from
 * the widget's palette or the app's appearance, and are computed at the time of the call, so a
 * stored one does not follow a later change of palette. accent() relies on cardFill(), which uses
 * over() to make the card colour opaque. The panel's setters store a value and request a repaint;
 * paintEvent() does the drawing.
 */
#include "mind/ui/artifacts/MindArtifactStyle.h"

#include <cmath>
#include <limits>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela::MindArtifactStyle {

QColor teal()
{
    return QColor(48, 176, 199);
}

QColor indigo()
{
    return QColor(88, 86, 214);
}

QColor alpha(QColor color, qreal opacity)
{
    // Multiplies the alpha the colour already has: 0.5 at opacity 0.5 gives 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor primary(const QWidget *widget, qreal opacity)
{
    return alpha(widget->palette().color(QPalette::WindowText), opacity);
}

QColor secondary(const QWidget *widget)
{
    return ScreenStyle::toneColor(widget, ScreenStyle::Tone::Secondary);
}

QColor accent(const QWidget *widget)
{
    const QColor window = widget->palette().color(QPalette::Window);
    // Checked against the window and the card, since the text may stand on either.
    return MindColorContrast::readable({window, cardFill(widget)}, AppearanceStore::shared().palette().accent, 4.5);
}

QColor over(const QColor &top, const QColor &bottom)
{
    // Mixes each channel by the top colour's alpha: red 1 at alpha 0.25 over red 0 gives 0.25. The
    // alpha of `bottom` is ignored and the result is opaque.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

QColor cardFill(const QWidget *widget)
{
    // Opaque, so that the texts on it can be measured.
    return over(AppearanceStore::shared().palette().cardFill, widget->palette().color(QPalette::Window));
}

QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel *heading(const std::optional<QString> &title, QVBoxLayout *layout, bool medium)
{
    // Nothing is added to the layout here, so callers must expect null.
    if (!title || title->isEmpty())
        return nullptr;
    auto *result = label(*title, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Primary, !medium);
    // The label was made without bold in this case, and the medium weight is set on the font it
    // got from its role.
    if (medium) {
        QFont font = result->font();
        font.setWeight(QFont::Medium);
        result->setFont(font);
    }
    result->setWordWrap(true);
    layout->addWidget(result);
    return result;
}

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QLabel *label(const QString &text, ScreenStyle::TextRole role, ScreenStyle::Tone tone, bool bold, QWidget *parent)
{
    auto *result = ScreenStyle::label(parent, role, tone, bold);
    result->setText(text);
    return result;
}

QLabel *tinted(const QString &text, ScreenStyle::TextRole role, const QColor &color, bool bold)
{
    auto *result = plainLabel();
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    ScreenStyle::applyText(result, role, bold);
    tint(result, color);
    return result;
}

void tint(QLabel *label, const QColor &color)
{
    // Changes a copy of the label's own palette, so its other colours stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QString formatTime(double seconds)
{
    double whole = std::trunc(seconds);
    // Catches infinity and NaN, which trunc() passes through, before the conversion to an integer.
    if (!std::isfinite(whole) || whole < 0)
        whole = 0;
    // Converting a double beyond the range of qint64 is undefined, so the value is capped well
    // below it first.
    whole = std::min(whole, double(std::numeric_limits<qint64>::max() / 2));
    const auto total = qint64(whole);
    // 125.9 seconds are cut to 125 and give "2:05"; 3725 give "62:05", as there is no hour field.
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

} // namespace murmela::MindArtifactStyle

namespace murmela {

MindArtifactPanel::MindArtifactPanel(qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

void MindArtifactPanel::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void MindArtifactPanel::setOutline(const QColor &outline, qreal width)
{
    m_outline = outline;
    m_outlineWidth = width;
    update();
}

void MindArtifactPanel::setLeadingBar(const QColor &color, qreal width)
{
    m_bar = color;
    m_barWidth = width;
    update();
}

void MindArtifactPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path. Moving the box in by half the width, 0.5 for a width of 1,
    // keeps the whole outline inside the widget.
    const qreal inset = m_outlineWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    // A default QColor is invalid, so a fill, outline or bar that was not set is not painted.
    if (m_fill.isValid())
        painter.fillPath(path, m_fill);
    if (m_outline.isValid() && m_outlineWidth > 0)
        painter.strokePath(path, QPen(m_outline, m_outlineWidth));
    // Drawn last, over fill and outline, and measured from the widget's edge, not from the inset
    // box.
    if (m_bar.isValid() && m_barWidth > 0)
        painter.fillRect(QRectF(0, 0, m_barWidth, height()), m_bar);
}

} // namespace murmela
