#include "clipboard/ui/ClipboardTextLabel.h"

#include <QEvent>

namespace murmela {

ClipboardTextLabel::ClipboardTextLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
}

int ClipboardTextLabel::heightForWidth(int width) const
{
    if (m_measuredText != text() || m_measuredWrap != wordWrap()) {
        m_heights.clear();
        m_measuredText = text();
        m_measuredWrap = wordWrap();
    }
    if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
        return *known;
    // A handful of widths at most: a drag of the splitter asks for every one it passes.
    if (m_heights.size() > 64)
        m_heights.clear();
    const int height = QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

void ClipboardTextLabel::changeEvent(QEvent *event)
{
    // The font, the style and the contents margins change the heights.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_heights.clear();
    QLabel::changeEvent(event);
}

} // namespace murmela

#include "moc_ClipboardTextLabel.cpp"
