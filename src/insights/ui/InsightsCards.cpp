/*
 * Provides the small widgets the insights dashboard is built from: text labels, card frames,
 * percent badges, the speed gauge, category bars and the heatmap. The painted widgets hold their
 * values in members and derive geometry and opacity in small const methods, which their paint
 * handlers read at each repaint. The heatmap settles its busiest day in the constructor, because
 * every cell's opacity is measured against it. Painting and hover lookup share one cell geometry,
 * so a tip belongs to the square under the pointer.
 */
#include "insights/ui/InsightsCards.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "insights/InsightsTexts.h"

namespace murmela {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QColor insightsAccent()
{
    return QColor::fromRgbF(0.08f, 0.45f, 0.42f);
}

QLabel *insightsText(
    QWidget *parent, const QString &value, ScreenStyle::TextRole role, ScreenStyle::Tone tone, bool bold)
{
    QLabel *label = ScreenStyle::label(parent, role, tone, bold);
    label->setText(value);
    return label;
}

// ---- name ----

InsightsNameLabel::InsightsNameLabel(
    const QString &name, ScreenStyle::TextRole role, ScreenStyle::Tone tone, bool bold, QWidget *parent)
    : QLabel(parent)
{
    // Set before the text goes in, so that QLabel does not take a name containing tags for markup
    // when it works out the height.
    setTextFormat(Qt::PlainText);
    ScreenStyle::applyText(this, role, bold);
    ScreenStyle::applyTone(this, tone);
    setText(name);
}

// The isolate marks are put on after eliding. Inside the measured text the closing mark could be
// cut off with the tail, leaving the isolate open.
QString InsightsNameLabel::shownText() const
{
    const QString elided = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    return QChar(0x2068) + elided + QChar(0x2069);
}

QSize InsightsNameLabel::sizeHint() const
{
    // The advance the elision measures with, so that a name with room is never cut.
    const QMargins margins = contentsMargins();
    // An advance of 80 with no margins gives a hint of 81. At that width shownText() has the whole
    // advance and a pixel to spare, so no ellipsis appears.
    return {
        fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 1, QLabel::sizeHint().height()};
}

QSize InsightsNameLabel::minimumSizeHint() const
{
    // Room for the ellipsis alone: the cell decides how much of the name shows.
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + margins.left() + margins.right(),
        QLabel::minimumSizeHint().height()};
}

// Replaces QLabel's painting, which would draw text(), the whole name without isolate marks. The
// pen comes from the palette at each paint, so a changed tone shows at the next repaint.
void InsightsNameLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

// ---- card ----

InsightsCard::InsightsCard(Size size, int spacing, QWidget *parent)
    : QFrame(parent)
    , m_size(size)
    , m_column(new QVBoxLayout(this))
{
    // The style sheet in restyle() selects by this name. A card renamed from outside loses its
    // background and corners; the labels inside do not match the selector and keep their own look.
    setObjectName(QStringLiteral("insights-card"));
    const int margin = size == Size::Large ? 16 : 12;
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(spacing);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Maximum keeps the card from growing taller than its content when the layout has height left
    // over.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    restyle();
}

QColor InsightsCard::fill() const
{
    return palette().color(QPalette::Base);
}

// The sheet holds the fill as a fixed colour value, so a new palette reaches the background only
// when the sheet is written again.
void InsightsCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void InsightsCard::restyle()
{
    const QString sheet = QStringLiteral("#insights-card { background: %1; border-radius: %2px; }")
                              .arg(fill().name(), QString::number(m_size == Size::Large ? 12 : 10));
    // Should setting the sheet bring on another palette change, the text is then equal and the
    // cycle ends here.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

// ---- badges ----

InsightsBadge::InsightsBadge(int percent, QWidget *parent)
    : QLabel(signedPercent(percent), parent)
    , m_percent(percent)
{
    setTextFormat(Qt::PlainText);
    ScreenStyle::applyText(this, ScreenStyle::TextRole::Caption2, true);
    // These margins count in the label's size hint, which gives the capsule its room around the
    // digits.
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString InsightsBadge::signedPercent(int percent)
{
    // QString::number already writes the minus of a negative value, so only zero and above need a
    // sign added.
    return (percent >= 0 ? QStringLiteral("+") : QString()) + QString::number(percent) + QLatin1Char('%');
}

QColor InsightsBadge::capsule() const
{
    return withAlpha(m_percent >= 0 ? QColor(52, 199, 89) : QColor(255, 149, 0), 0.15);
}

void InsightsBadge::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsule());
    // The half-pixel inset keeps the smoothed edge inside the widget. A badge 20 high has a box of
    // 19 and a radius of 9.5, which makes the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    // QLabel opens its own painter on this widget to draw the text over the capsule, and a widget
    // can have only one active painter at a time.
    painter.end();
    QLabel::paintEvent(event);
}

std::optional<TotalWordsBadge> totalWordsBadge(const InsightsSummary &summary)
{
    // Tests whether a value is there, not whether it differs from zero: a period change of 0 is
    // shown as +0% and still wins over the month's change.
    if (const auto delta = summary.periodStats.comparison.wordsPercent)
        return TotalWordsBadge {TotalWordsBadge::Kind::PeriodDelta, *delta};
    if (summary.monthChangePercent)
        return TotalWordsBadge {TotalWordsBadge::Kind::MonthChange, *summary.monthChangePercent};
    return std::nullopt;
}

// ---- speed gauge ----

InsightsWpmGauge::InsightsWpmGauge(const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
{
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InsightsWpmGauge::setWpm(double wpm)
{
    m_wpm = wpm;
    update();
}

double InsightsWpmGauge::fillEnd() const
{
    // 70 words a minute give 0.15 + 0.7 × 0.5 = 0.5, the top of the circle. From 140 on the arc
    // stays full at 0.85.
    return 0.15 + 0.7 * std::clamp(m_wpm / 140.0, 0.0, 1.0);
}

void InsightsWpmGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 8 wide and reaches 4 beyond the circle on either side, so a circle of 48 placed
    // at 4 just fills the fixed height of 56.
    const double side = 56 - 8;
    const QRectF circle(width() / 2.0 - side / 2, 4, side, side);
    // Fractions run clockwise from the bottom once the circle is turned a quarter: Qt counts
    // angles counter-clockwise from three o'clock in sixteenths of a degree.
    const auto arc = [&](double from, double to, const QColor &color) {
        QPen pen(color, 8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        painter.setPen(pen);
        // The track from 0.15 to 0.85 starts at -90 - 54 = -144 degrees, the lower left, and spans
        // -252 degrees. The negative span makes it run clockwise.
        const double startDegrees = -90.0 - from * 360.0;
        const double spanDegrees = -(to - from) * 360.0;
        painter.drawArc(circle, int(std::lround(startDegrees * 16)), int(std::lround(spanDegrees * 16)));
    };
    arc(0.15, 0.85, withAlpha(palette().color(QPalette::WindowText), 0.15));
    // Skipped at zero speed, so that no round end cap in the accent sits on the empty track.
    if (fillEnd() > 0.15)
        arc(0.15, fillEnd(), m_accent);
}

// ---- category bar ----

InsightsCategoryBar::InsightsCategoryBar(double percent, int rank, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_percent(percent)
    , m_rank(rank)
    , m_accent(accent)
{
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double InsightsCategoryBar::rankOpacity(int rank)
{
    if (rank <= 0)
        return 1.0;
    return rank <= 2 ? 0.65 : 0.35;
}

void InsightsCategoryBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(m_accent, opacity()));
    // The clamp keeps a share above 100 inside the strip. A share of 40 on a strip 250 wide gives
    // a bar of 100.
    const double barWidth = width() * std::clamp(m_percent, 0.0, 100.0) / 100.0;
    painter.drawRoundedRect(QRectF(0, 0, barWidth, height()), 4, 4);
}

// ---- heatmap ----

namespace {

// A cell of 12 sits centred in a column of 14, one point free on either side. With the gap,
// columns repeat every 17 points and rows every 15; cellRect() and sizeHint() must both follow
// this.
constexpr int kColumnWidth = 14;
constexpr int kGap = 3;
constexpr int kCell = 12;

} // namespace

InsightsHeatmapGrid::InsightsHeatmapGrid(QList<InsightsDailyBucket> buckets, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_buckets(std::move(buckets))
    , m_accent(accent)
{
    // Days without any words leave this at 0, a case opacity() answers before it divides.
    m_busiest = m_buckets.isEmpty() ? 1 : 0;
    for (const InsightsDailyBucket &bucket : std::as_const(m_buckets))
        m_busiest = std::max(m_busiest, bucket.wordCount);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The cells are painted: a screen reader hears the days with words, as their tool tips say them.
    QStringList days;
    for (const InsightsDailyBucket &bucket : std::as_const(m_buckets)) {
        if (bucket.wordCount >= 1)
            days.append(toolTip(bucket));
    }
    // Put together once, in the language of the moment. The dashboard makes a new grid when the
    // language changes, which renews it.
    setAccessibleName(days.join(QStringLiteral("; ")));
}

int InsightsHeatmapGrid::columnCount() const
{
    // Never below 1, even without days, since rowCount() and cellRect() divide by it.
    return std::clamp(int(m_buckets.size()), 1, kMaxColumns);
}

int InsightsHeatmapGrid::rowCount() const
{
    // Rounds up: 30 days in 28 columns give (30 + 27) / 28 = 2 rows. No days give 0.
    return int((m_buckets.size() + columnCount() - 1) / columnCount());
}

// Index 29 falls in column 1 of row 1, so its cell starts at x = 17 + 1 = 18 and y = 15.
QRect InsightsHeatmapGrid::cellRect(int index) const
{
    const int column = index % columnCount();
    const int row = index / columnCount();
    const int x = column * (kColumnWidth + kGap) + (kColumnWidth - kCell) / 2;
    return {x, row * (kCell + kGap), kCell, kCell};
}

double InsightsHeatmapGrid::opacity(int words, int busiestWords)
{
    if (busiestWords <= 0)
        return 0.15;
    // A day with 50 words beside a busiest day of 200 gets 0.15 + 0.85 × 0.25 = 0.3625, so quiet
    // days stay visible.
    return 0.15 + 0.85 * double(words) / double(busiestWords);
}

double InsightsHeatmapGrid::cellOpacity(int index) const
{
    return opacity(m_buckets.at(index).wordCount, m_busiest);
}

QString InsightsHeatmapGrid::toolTip(const InsightsDailyBucket &bucket)
{
    QStringList parts {bucket.date + QStringLiteral(": ") + QString::number(bucket.wordCount) + QLatin1Char(' ')
        + AppLanguageStore::shared().t(u"insights.wordsLabel")};
    if (bucket.appsUsed >= 1)
        parts.append(InsightsTexts::filled(u"insights.heatmap.apps", {InsightsTexts::number(bucket.appsUsed)}));
    if (!bucket.topApp.isEmpty())
        parts.append(bucket.topApp);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString InsightsHeatmapGrid::cellToolTip(int index) const
{
    return toolTip(m_buckets.at(index));
}

QSize InsightsHeatmapGrid::sizeHint() const
{
    const int columns = columnCount();
    const int rows = std::max(rowCount(), 1);
    // The last column and row have no gap after them: 28 columns are 392 + 81 = 473 wide. One row
    // is kept for an empty grid.
    return {columns * kColumnWidth + (columns - 1) * kGap, rows * kCell + (rows - 1) * kGap};
}

void InsightsHeatmapGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(m_buckets.size()); ++i) {
        const QRectF cell = QRectF(cellRect(i));
        // Reset for each cell, because the ring of a streak day before it leaves its pen set.
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(m_accent, cellOpacity(i)));
        painter.drawRoundedRect(cell, 2, 2);
        if (m_buckets.at(i).inStreak) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(m_accent, 1.5));
            // The inset is half the pen's width, so the ring stays within the cell.
            painter.drawRoundedRect(cell.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
        }
    }
}

bool InsightsHeatmapGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < int(m_buckets.size()); ++i) {
            if (cellRect(i).contains(help->pos())) {
                // Handing over the cell's rectangle lets Qt take the tip down as soon as the
                // pointer leaves that cell.
                QToolTip::showText(help->globalPos(), cellToolTip(i), this, cellRect(i));
                return true;
            }
        }
        // The pointer is in a gap or past the last day, where a tip from a neighbouring cell would
        // be wrong.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace murmela
