/*
 * Paints a miniature of a theme from its palette, with no child widgets. The store's change signal
 * schedules a repaint and each paint resolves the palette afresh, so no colour is kept that could
 * go stale. The store is held by reference and must outlive the swatch.
 */
#include "foundation/ui/AppearanceSwatch.h"

#include <QPainter>
#include <QPainterPath>

#include "foundation/appearance/AppearanceStore.h"

namespace murmela {

AppearanceSwatch::AppearanceSwatch(UiTheme theme, AppearanceStore &appearance, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_appearance(appearance)
{
    setFixedSize(sizeHint());
    // Clicks fall through to the widget beneath, so a swatch laid on a button leaves it clickable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&appearance, &AppearanceStore::appearanceChanged, this, qOverload<>(&QWidget::update));
}

bool AppearanceSwatch::showsDark() const
{
    return m_appearance.systemIsDark();
}

void AppearanceSwatch::paintEvent(QPaintEvent *)
{
    const AppearancePalette palette = AppearancePalette::resolve(m_theme, showsDark());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1-wide border covers whole pixels: 72 by 44 gives a frame of 71 by 43.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 8, 8);
    painter.fillPath(outline, palette.page);

    // Trims the square-cornered panel to the rounded frame.
    painter.setClipPath(outline);
    painter.setPen(Qt::NoPen);
    // A panel along the left, a card on the page and an accent pill on the card.
    painter.setBrush(palette.panelFill);
    painter.drawRect(QRectF(frame.left(), frame.top(), frame.width() * 0.3, frame.height()));
    painter.setBrush(palette.cardFill);
    painter.drawRoundedRect(
        QRectF(frame.width() * 0.38, frame.height() * 0.22, frame.width() * 0.52, frame.height() * 0.56), 4, 4);
    painter.setBrush(palette.accent);
    painter.drawRoundedRect(QRectF(frame.width() * 0.46, frame.height() * 0.38, frame.width() * 0.3, 5), 2.5, 2.5);
    painter.setBrush(palette.mutedText);
    painter.drawRoundedRect(QRectF(frame.width() * 0.46, frame.height() * 0.56, frame.width() * 0.2, 3), 1.5, 1.5);
    // The border straddles the outline, so the clip would cut off its outer half.
    painter.setClipping(false);

    // The local `palette` hides the widget's own, hence `this->`.
    QColor border = this->palette().color(QPalette::WindowText);
    border.setAlphaF(0.12f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

} // namespace murmela

#include "moc_AppearanceSwatch.cpp"
