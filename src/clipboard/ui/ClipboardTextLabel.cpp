#include "clipboard/ui/ClipboardTextLabel.h"

#include <algorithm>

#include <QEvent>
#include <QTextDocument>
#include <QtMath>

#include "clipboard/ui/ClipboardTexts.h"

namespace murmela {

ClipboardTextLabel::ClipboardTextLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
}

void ClipboardTextLabel::setHighlightedText(const QString &text, const QString &query)
{
    m_plainText = text;
    m_highlightedHtml = ClipboardTexts::highlightedHtml(text, query);
    setText(m_highlightedHtml);
}

void ClipboardTextLabel::checkMeasured() const
{
    // The same words under other highlights measure the same; a text set otherwise is its own key.
    const QString key = text() == m_highlightedHtml ? QLatin1Char('\x01') + m_plainText : text();
    if (m_measuredKey == key && m_measuredWrap == wordWrap())
        return;
    m_heights.clear();
    m_sizeHint.reset();
    m_minimumSizeHint.reset();
    m_measuredKey = key;
    m_measuredWrap = wordWrap();
}

QSize ClipboardTextLabel::sizeHint() const
{
    checkMeasured();
    // A wrapped label's own hint lays its text out at four widths in search of a pleasing shape
    // that no layout here uses: the panel's column gives the width, and the text's height at it
    // is what the layout asks for anyway. Both are measured once; the width is the label's now.
    if (wordWrap()) {
        const int least = minimumSizeHint().width();
        return QSize(least, heightForWidth(std::max(width(), least)));
    }
    if (!m_sizeHint)
        m_sizeHint = QLabel::sizeHint();
    return *m_sizeHint;
}

QSize ClipboardTextLabel::minimumSizeHint() const
{
    checkMeasured();
    if (m_minimumSizeHint)
        return *m_minimumSizeHint;
    // A wrapped label's own answer lays its text out at six widths; its least size is its widest
    // word and its height unwrapped, two layouts of the same document. A margin, an indent or a
    // frame the label would add are left to it.
    if (wordWrap() && margin() == 0 && indent() < 0 && frameWidth() == 0 && contentsMargins().isNull()) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font());
        QTextOption option = document.defaultTextOption();
        option.setAlignment(alignment());
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        document.setHtml(text());
        document.setTextWidth(0);
        const int least = qCeil(document.size().width());
        document.setTextWidth(QWIDGETSIZE_MAX);
        m_minimumSizeHint = QSize(least, qCeil(document.size().height())).expandedTo(minimumSize());
    } else {
        m_minimumSizeHint = QLabel::minimumSizeHint();
    }
    return *m_minimumSizeHint;
}

int ClipboardTextLabel::heightForWidth(int width) const
{
    checkMeasured();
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
    // The font, the style and the contents margins change the sizes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ContentsRectChange) {
        m_heights.clear();
        m_sizeHint.reset();
        m_minimumSizeHint.reset();
    }
    QLabel::changeEvent(event);
}

} // namespace murmela

#include "moc_ClipboardTextLabel.cpp"
