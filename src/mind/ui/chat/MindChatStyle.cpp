#include "mind/ui/chat/MindChatStyle.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMargins>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "mind/style/MindTheme.h"
#include "foundation/ui/MindBandedPainting.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// `top` laid over the opaque `bottom`: the opaque colour the eye sees.
QColor over(const QColor &top, const QColor &bottom)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
}

// A label of wrapped text that measures its height once for each width. A QLabel lays its
// whole document out twice at every heightForWidth (at the width asked, then back at its own),
// and a layout pass asks each label more than once at the same width (its height and its least
// height): a page of new bubbles laid out its answers' text a dozen times over.
class WidthKeepingLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        const Measured now {
            text(), font(), contentsMargins(), margin(), indent(), alignment(), wordWrap(), textFormat()};
        if (!(now == m_measured)) {
            m_heights.clear();
            m_measured = now;
        }
        const auto found = m_heights.constFind(width);
        if (found != m_heights.cend())
            return *found;
        // A window dragged wider asks at many widths: only the last few are kept.
        if (m_heights.size() >= 8)
            m_heights.clear();
        return *m_heights.insert(width, QLabel::heightForWidth(width));
    }

protected:
    // A style, font or language change can move the lines without changing what is compared.
    void changeEvent(QEvent *event) override
    {
        m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    // What the height depends on besides the style.
    struct Measured
    {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = -1;
        Qt::Alignment alignment;
        bool wrap = false;
        Qt::TextFormat format = Qt::PlainText;
        bool operator==(const Measured &) const = default;
    };
    mutable Measured m_measured;
    mutable QHash<int, int> m_heights;
};

} // namespace

MindChatColors MindChatColors::current()
{
    const AppearanceStore &store = AppearanceStore::shared();
    // In the Mind window the chat stands on the window's own dark chrome.
    const bool mindWindow = MindTheme::windowOpen();
    const AppearancePalette palette = mindWindow ? AppearancePalette::dark() : store.palette();
    MindChatColors colors;
    colors.dark = mindWindow || store.isDark();
    if (colors.dark) {
        colors.page = mindWindow ? MindTheme::page() : MindTheme::lm3Page();
        colors.panel = MindTheme::lm3Panel();
        colors.inset = mindWindow ? MindTheme::inset() : MindTheme::lm3InsetChrome();
    } else {
        // The theme's surfaces may be translucent; the chat draws them opaque over its page.
        colors.page = over(palette.page, Qt::white);
        colors.panel = over(palette.cardFill, colors.page);
        colors.inset = over(palette.insetFill, colors.panel);
    }
    const QList<QColor> surfaces {colors.page, colors.panel, colors.inset};
    const QColor ink = colors.dark ? QColor(Qt::white) : QColor(Qt::black);
    colors.text = MindColorContrast::readable(surfaces, withAlpha(ink, colors.dark ? 0.92 : 0.87), 4.5);
    colors.secondary = MindColorContrast::readable(surfaces, withAlpha(ink, 0.55), 3);
    colors.accent = mindWindow ? MindTheme::accent() : palette.accent;
    if (mindWindow) {
        // The environment's body colour, as readable as the window's panes show it.
        colors.text = MindTheme::bodyText();
        colors.secondary = MindTheme::mutedText();
    }
    colors.accentSoft = palette.accentSoft;
    colors.accentInk = MindColorContrast::readable(
        {colors.page, colors.panel, colors.inset, over(colors.accentSoft, colors.page)}, colors.accent, 4.5);
    colors.ctaFill = QColor::fromRgbF(0.95f, 0.78f, 0.18f);
    colors.ctaForeground = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
    colors.hairline = withAlpha(ink, 0.10);
    return colors;
}

MindChatCard::MindChatCard(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MindChatCard::setColors(const QColor &fill, const QColor &border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void MindChatCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
    painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : Qt::NoBrush);
    // The painter hands a shape of more than about 30 rows to its thread pool and waits for it, a
    // wait that grows with the machine's load: the card is drawn in bands of fewer rows, only
    // where the paint asks (a scroll brings in a strip). A band cut on whole device pixels leaves
    // each pixel's coverage as in one go.
    const QRect area = event->rect() & rect();
    // The pixels' own ratio: a widget rendered into an image paints there, not on its screen.
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = (target ? target : painter.device())->devicePixelRatio();
    const int rows = mindBandRows(ratio, kBandDeviceRows);
    if (rows == 0) {
        painter.drawRoundedRect(box, m_radius, m_radius);
        return;
    }
    for (int y = area.top(); y <= area.bottom(); y += rows) {
        painter.setClipRect(QRect(area.left(), y, area.width(), std::min(rows, area.bottom() + 1 - y)));
        painter.drawRoundedRect(box, m_radius, m_radius);
    }
}

namespace MindChatStyle {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QLabel *selectableText(const QString &text, QWidget *parent)
{
    auto *label = new WidthKeepingLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

QFont font(qreal points, QFont::Weight weight)
{
    QFont result = QApplication::font();
    const qreal base = result.pointSizeF() > 0 ? result.pointSizeF() : 10;
    // The chat's sizes are given for a 13-point body text.
    result.setPointSizeF(base * points / 13.0);
    result.setWeight(weight);
    return result;
}

QFont monospace(qreal points)
{
    QFont result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    result.setPointSizeF(font(points).pointSizeF());
    return result;
}

QToolButton *iconButton(const QString &icon, const QString &glyph, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    const QIcon themed = themedIcon(icon);
    if (themed.isNull())
        button->setText(glyph);
    else
        button->setIcon(themed);
    button->setToolTip(tooltip);
    return button;
}

void tint(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace MindChatStyle

} // namespace murmela
