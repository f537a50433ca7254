#include "foundation/ui/ScreenStyle.h"

#include <QLabel>
#include <QPalette>

namespace murmela::ScreenStyle {

namespace {

double scale(TextRole role)
{
    switch (role) {
    case TextRole::Title2:
        return 1.55;
    case TextRole::Title3:
        return 1.35;
    case TextRole::Headline:
        return 1.1;
    case TextRole::Body:
        return 1.0;
    case TextRole::Caption:
        return 0.85;
    case TextRole::Caption2:
        return 0.78;
    }
    return 1.0;
}

} // namespace

void applyText(QLabel *label, TextRole role, bool bold, bool medium)
{
    QFont font = label->font();
    font.setPointSizeF(QFont().pointSizeF() * scale(role));
    if (bold || role == TextRole::Headline)
        font.setWeight(QFont::Bold);
    else if (medium)
        font.setWeight(QFont::Medium);
    label->setFont(font);
}

QColor toneColor(const QWidget *widget, Tone tone)
{
    const QColor text = widget->palette().color(QPalette::WindowText);
    QColor color = text;
    switch (tone) {
    case Tone::Primary:
        return text;
    case Tone::Secondary:
        color.setAlphaF(0.62);
        return color;
    case Tone::Tertiary:
        color.setAlphaF(0.42);
        return color;
    case Tone::Danger:
        return QColor(0xd7, 0x30, 0x27);
    case Tone::Warning:
        return QColor(0xe0, 0x7b, 0x00);
    }
    return text;
}

void applyTone(QLabel *label, Tone tone)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toneColor(label, tone));
    label->setPalette(palette);
}

QLabel *label(QWidget *parent, TextRole role, Tone tone, bool bold)
{
    auto *result = new QLabel(parent);
    applyText(result, role, bold);
    applyTone(result, tone);
    return result;
}

} // namespace murmela::ScreenStyle
