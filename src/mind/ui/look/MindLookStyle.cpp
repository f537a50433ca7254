/*
 * Makes labels, text colours and font sizes for the environment panels. Colours start as
 * translucent white and are adjusted against the surfaces that lie behind the text at that moment,
 * so a caller has to ask again after the appearance changes.
 */
#include "mind/ui/look/MindLookStyle.h"

#include <QApplication>
#include <QLabel>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindChromeColors.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela::MindLookStyle {

QList<QColor> textSurfaces()
{
    // Opened from the Mind window, the panel wears that window's dark chrome.
    if (MindTheme::windowOpen())
        return MindTheme::textSurfaces();
    return MindChromeColors::current(AppearanceStore::shared().palette()).textSurfaces;
}

QColor readableWhite(double opacity, double minimum)
{
    return MindColorContrast::readable(textSurfaces(), QColor::fromRgbF(1, 1, 1, float(opacity)), minimum);
}

void setTextColor(QLabel *label, const QColor &color)
{
    // The palette is a copy; the label takes the new colour when it is set back.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *label(QStringView key, double pointSize, bool strong, QWidget *parent)
{
    auto *text = plainLabel(mindText(key), parent);
    text->setTextFormat(Qt::PlainText);
    QFont font = text->font();
    // A size of 0 or below leaves the widget's own font size, as setPointSizeF() accepts only
    // positive sizes.
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    if (strong)
        font.setWeight(QFont::DemiBold);
    text->setFont(font);
    return text;
}

double captionSize()
{
    // Read from the application font on each call: 10 points give 9 here and 10.5 for the
    // subheadline.
    return QApplication::font().pointSizeF() * 0.9;
}

double subheadlineSize()
{
    return QApplication::font().pointSizeF() * 1.05;
}

} // namespace murmela::MindLookStyle
