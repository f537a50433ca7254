/*
 * Draws the share cards and runs the dialog that posts or copies them. The static list from
 * cards() ties everything together: the constructor turns it into tabs in list order, and the
 * share methods build it again from the stored summary and index it with the current tab, so tab
 * order and list order have to stay the same. Screen and clipboard pictures come from one painting
 * routine. Each action that touches the clipboard reads it back before the feedback line claims
 * success.
 */
#include "insights/ui/InsightsShareSheet.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/ScreenStyle.h"
#include "insights/InsightsTexts.h"
#include "insights/ui/InsightsCards.h"
#include "insights/ui/InsightsSymbols.h"
#include "platform/Pasteboard.h"

namespace murmela {

using InsightsShareLinks::CardKind;
using InsightsTexts::t;
using ScreenStyle::TextRole;
using ScreenStyle::Tone;

namespace {

// Logical size: the smallest the widget may get on screen, and the exact size of the rendered
// picture before scaling.
constexpr QSize kCardSize(360, 200);
// Taken off each side of the card, so a 360 × 200 card has a panel of 344 × 184.
constexpr int kMargin = 8;

} // namespace

InsightsShareCard::InsightsShareCard(Content content, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_accent(accent)
{
    setMinimumSize(kCardSize);
    // The widget paints only the rounded panel, so without this the margin and the corners would
    // show a filled background.
    setAttribute(Qt::WA_TranslucentBackground);
}

void InsightsShareCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, QRectF(rect()));
}

// Shared by the screen and the image. It works only from `bounds` and the widget's font and
// palette, so a layout change here alters both in the same way.
void InsightsShareCard::paintCard(QPainter &painter, const QRectF &bounds) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF panel = bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QPainterPath path;
    path.addRoundedRect(panel, 16, 16);
    painter.fillPath(path, palette().color(QPalette::Base));

    const QColor primary = palette().color(QPalette::Text);
    QColor secondary = primary;
    secondary.setAlphaF(0.68);
    QFont caption = font();
    caption.setPointSizeF(font().pointSizeF() * 0.85);
    QFont brand = caption;
    brand.setWeight(QFont::DemiBold);
    QFont value = font();
    // Set in pixels, so the big value keeps its height while the other lines follow the widget's
    // point size.
    value.setPixelSize(56);
    value.setBold(true);
    QFont subtitle = font();
    subtitle.setPointSizeF(font().pointSizeF() * 0.95);

    struct Line
    {
        QString text;
        QFont font;
        QColor ink;
    };
    // On a dark panel the accent is lightened so that the name stays readable.
    const QColor brandInk = palette().color(QPalette::Base).lightness() < 128 ? m_accent.lighter(170) : m_accent;
    QList<Line> lines {{QStringLiteral("Murmela"), brand, brandInk}, {m_content.title, caption, secondary},
        {m_content.value, value, primary}};
    // A card without a subtitle has three lines, and these are centred by themselves instead of
    // leaving a blank fourth.
    if (m_content.subtitle && !m_content.subtitle->isEmpty())
        lines.append({*m_content.subtitle, subtitle, secondary});
    constexpr qreal spacing = 8;
    // Starts one gap below zero because the loop adds a gap after each line, the last one
    // included: four lines end up with three gaps, 24 in all.
    qreal height = -spacing;
    for (const Line &line : lines)
        height += QFontMetricsF(line.font).height() + spacing;
    // The block is centred on the panel: in a 200 high card the centre lies at 100, so a block 120
    // high starts at 40.
    qreal y = panel.center().y() - height / 2;
    for (const Line &line : lines) {
        const qreal lineHeight = QFontMetricsF(line.font).height();
        painter.setFont(line.font);
        painter.setPen(line.ink);
        // The text keeps 12 from each panel edge, which leaves 320 in a 360 wide card. It is held
        // to a single line, so a long text does not wrap.
        painter.drawText(QRectF(panel.left() + 12, y, panel.width() - 24, lineHeight),
            Qt::AlignCenter | Qt::TextSingleLine, line.text);
        y += lineHeight + spacing;
    }
}

// Renders off screen at the fixed card size, whatever size the widget has in its tab. A failed
// allocation gives a null image, which the caller has to check.
QImage InsightsShareCard::renderImage() const
{
    QImage image(kCardSize * 2, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // With this ratio the painter works in 360 × 200 logical units over 720 × 400 pixels; without
    // it the card would cover only the top left quarter.
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised memory, and the margin is never painted, so it has to be
    // cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintCard(painter, QRectF(QPointF(0, 0), QSizeF(kCardSize)));
    painter.end();
    return image;
}

// The position of an entry is its tab index. Total words has no subtitle, and the speed card
// passes on whatever the summary holds as percentile, possibly none.
QList<std::pair<CardKind, InsightsShareCard::Content>> InsightsShareSheet::cards(const InsightsSummary &summary)
{
    return {
        {CardKind::Wpm, {t(u"insights.share.wpm"), QString::number(summary.wpm), summary.wpmPercentile}},
        {CardKind::TotalWords,
            {t(u"insights.share.totalWords"), InsightsShareLinks::formatNumber(summary.totalWords), std::nullopt}},
        {CardKind::Streak,
            {t(u"insights.share.streak"), QString::number(summary.currentStreak),
                InsightsTexts::count(u"insights.streak.longest", summary.longestStreak)}},
        {CardKind::Fixes,
            {t(u"insights.share.fixes"), QString::number(summary.fixes.total()), t(u"insights.fixes.title")}},
    };
}

InsightsShareSheet::InsightsShareSheet(InsightsSummary summary, Environment environment, QWidget *parent)
    : QDialog(parent)
    , m_summary(std::move(summary))
    , m_environment(std::move(environment))
    , m_accent(insightsAccent())
{
    // Filled in once here, so the share methods can call it without testing for an empty function.
    if (!m_environment.openURL)
        m_environment.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    setWindowTitle(t(u"insights.share.title"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    QLabel *title = ScreenStyle::label(this, TextRole::Headline, Tone::Primary, true);
    title->setText(t(u"insights.share.title"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);

    m_tabs = new QTabWidget(this);
    m_tabs->setFixedHeight(220 + 40);
    // Every title whole: the sheet is at least 420 wide, wider when the four titles need it.
    m_tabs->tabBar()->setUsesScrollButtons(false);
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    m_tabs->tabBar()->setExpanding(true);
    // The tab widget becomes the parent of each card, and the card's title doubles as the tab's
    // label.
    for (const auto &[kind, card] : cards(m_summary)) {
        Q_UNUSED(kind);
        m_tabs->addTab(new InsightsShareCard(card, m_accent, m_tabs), card.title);
    }
    column->addWidget(m_tabs);
    const QMargins margins = column->contentsMargins();
    // Measured after the tabs are added, since the hint depends on their titles. A bar hint of 400
    // gives 400 + 24 + 24 + 8 = 456, while a hint of 300 gives 356 and the width stays at 420.
    setFixedWidth(std::max(420, m_tabs->tabBar()->sizeHint().width() + margins.left() + margins.right() + 8));

    const QColor ink = ScreenStyle::toneColor(this, Tone::Primary);
    auto *shareRow = new QHBoxLayout;
    shareRow->setSpacing(10);
    auto *onX = new QPushButton(insightsSymbol(QStringLiteral("at"), ink), t(u"insights.share.x"), this);
    onX->setObjectName(QStringLiteral("share-x"));
    connect(onX, &QPushButton::clicked, this, &InsightsShareSheet::shareOnX);
    auto *onLinkedIn
        = new QPushButton(insightsSymbol(QStringLiteral("link"), ink), t(u"insights.share.linkedin"), this);
    onLinkedIn->setObjectName(QStringLiteral("share-linkedin"));
    connect(onLinkedIn, &QPushButton::clicked, this, &InsightsShareSheet::shareOnLinkedIn);
    shareRow->addStretch(1);
    shareRow->addWidget(onX);
    shareRow->addWidget(onLinkedIn);
    shareRow->addStretch(1);
    column->addLayout(shareRow);

    auto *actionRow = new QHBoxLayout;
    auto *copy = new QPushButton(t(u"insights.share.copy"), this);
    copy->setObjectName(QStringLiteral("share-copy"));
    // Derived against white because the style sheet below sets the label white.
    const QColor fill = ScreenStyle::readableFill(m_accent, Qt::white);
    copy->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                       "padding: 5px 14px; }")
                            .arg(fill.name()));
    connect(copy, &QPushButton::clicked, this, &InsightsShareSheet::copyCurrentCard);
    auto *dismiss = new QPushButton(t(u"common.dismiss"), this);
    connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);
    actionRow->addStretch(1);
    actionRow->addWidget(copy);
    actionRow->addWidget(dismiss);
    actionRow->addStretch(1);
    column->addLayout(actionRow);

    m_feedback = ScreenStyle::label(this, TextRole::Caption, Tone::Success);
    m_feedback->setAlignment(Qt::AlignHCenter);
    // Hidden stands for "no feedback yet", which is the state feedback() tests.
    m_feedback->hide();
    column->addWidget(m_feedback);
}

int InsightsShareSheet::selected() const
{
    return m_tabs->currentIndex();
}

// QTabWidget ignores an index that has no tab, so the current index stays valid for the list
// lookups.
void InsightsShareSheet::setSelected(int index)
{
    m_tabs->setCurrentIndex(index);
}

std::optional<QString> InsightsShareSheet::feedback() const
{
    // isHidden() tells whether the label itself was hidden, so the answer is right even before the
    // dialog is on screen; isVisible() would be false then.
    if (m_feedback->isHidden())
        return std::nullopt;
    return m_feedback->text();
}

// The line is not hidden again afterwards; a later message replaces the text.
void InsightsShareSheet::setFeedback(const QString &text)
{
    m_feedback->setText(text);
    m_feedback->show();
}

void InsightsShareSheet::shareOnX()
{
    const CardKind kind = cards(m_summary).at(selected()).first;
    // When no address can be built, nothing opens and no message appears.
    if (const auto url = InsightsShareLinks::xComposeURL(InsightsShareLinks::shareText(m_summary, kind)))
        m_environment.openURL(*url);
}

// The address given to LinkedIn is built from the page alone, so the post text travels by
// clipboard, ready for the user to paste.
void InsightsShareSheet::shareOnLinkedIn()
{
    // Without a configured base the hub address is built from an empty string.
    const QString base = m_environment.apiBase ? m_environment.apiBase() : QString();
    const CardKind kind = cards(m_summary).at(selected()).first;
    const QString text = InsightsShareLinks::shareText(m_summary, kind);
    const QString page = InsightsShareLinks::hubInsightsURL(base);
    // Done before the browser opens, so the text is already there when the page takes the focus.
    if (m_environment.pasteboard)
        m_environment.pasteboard->setText(text);
    if (const auto url = InsightsShareLinks::linkedInShareURL(page))
        m_environment.openURL(*url);
    // Said only when the clipboard reads the text back.
    if (m_environment.pasteboard && m_environment.pasteboard->text() == text)
        setFeedback(t(u"insights.share.textCopied"));
}

// Leaves the clipboard and the feedback line untouched when there is no card, no image, no
// pasteboard or no PNG encoding.
void InsightsShareSheet::copyCurrentCard()
{
    auto *card = qobject_cast<InsightsShareCard *>(m_tabs->currentWidget());
    const QImage image = card ? card->renderImage() : QImage();
    if (image.isNull() || !m_environment.pasteboard)
        return;
    // The PNG is encoded in memory; the buffer writes straight into this array, which then becomes
    // the clipboard data.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return;
    // The image is the clipboard's only content: whatever text was there goes.
    m_environment.pasteboard->setContents(PasteboardContents {{{QStringLiteral("image/png"), png}}});
    // Asks the clipboard which formats it offers now, so a write that did not take is not reported
    // as copied.
    if (m_environment.pasteboard->formats().contains(QStringLiteral("image/png")))
        setFeedback(t(u"insights.share.copied"));
}

} // namespace murmela
