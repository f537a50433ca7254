/*
 * Draws one sidebar row by hand on top of QAbstractButton, which supplies the clicks and the
 * pressed and focus states. The setters store state and ask for a repaint or a new layout;
 * paintEvent then works from that state in layers, cutting one rectangle down from both ends so
 * that icon, count and label keep clear of each other. The size hint allows for icon and label but
 * not for the count, so a tight label is elided.
 */
#include "notes/ui/sidebar/NotesSidebarRow.h"
#include "notes/ui/NotesUiText.h"

#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace murmela {

namespace {
constexpr int kIconSize = 16;
constexpr int kPadding = 6;
} // namespace

NotesSidebarRow::NotesSidebarRow(const QIcon &icon, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setIcon(icon);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NotesSidebarRow::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void NotesSidebarRow::setCount(std::optional<int> count)
{
    if (m_count == count)
        return;
    m_count = count;
    update();
}

void NotesSidebarRow::setCaption(bool caption)
{
    m_caption = caption;
    QFont small = font();
    if (caption)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    // sizeHint depends on both the flag and the font, so the layout has to ask for it again.
    updateGeometry();
}

QSize NotesSidebarRow::sizeHint() const
{
    // With a font 15 pixels high, a normal row is max(15, 16) + 6 = 22 high and a caption 15 + 6 =
    // 21.
    const int height = std::max(fontMetrics().height(), m_caption ? 0 : kIconSize) + kPadding;
    return {fontMetrics().horizontalAdvance(text()) + kIconSize + 4 * kPadding, height};
}

void NotesSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colors = palette();
    if (underMouse() || isDown()) {
        QColor hover = colors.color(QPalette::Highlight);
        hover.setAlpha(isDown() ? 60 : 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(rect().adjusted(1, 0, -1, 0), 5, 5);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    QRect area = rect().adjusted(kPadding, 0, -kPadding, 0);
    if (!m_caption) {
        // center() rounds down, which the + 1 evens out: in a row 22 high it gives 10, so the icon
        // covers 3 to 18, with 3 pixels free on both sides.
        const QRect iconRect(area.left(), area.center().y() - kIconSize / 2 + 1, kIconSize, kIconSize);
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        area.setLeft(iconRect.right() + kPadding + 1);
    }
    const QColor textColor = m_highlighted ? colors.color(QPalette::Highlight) : colors.color(QPalette::WindowText);
    // A count of 0 is drawn; only an unset one leaves the space to the label. It comes before the
    // label, which gets the width that remains.
    if (m_count) {
        const QString number = notesUiLocale().toString(*m_count);
        painter.setPen(colors.color(QPalette::PlaceholderText));
        painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, number);
        area.setRight(area.right() - fontMetrics().horizontalAdvance(number) - kPadding);
    }
    painter.setPen(textColor);
    painter.drawText(
        area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

} // namespace murmela

#include "moc_NotesSidebarRow.cpp"
