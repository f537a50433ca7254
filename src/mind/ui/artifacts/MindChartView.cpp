/*
 * Shows one chart record as a column of title, painted chart and caption. The constructor stores
 * the record and builds the widgets; the nested chart widget hands that record to paintChart at
 * each repaint. paintChart chooses pie, line or bars from the record's kind and takes its geometry
 * from the static helpers, which know only the values and an area size, so the same code paints on
 * screen and into an image. Those helpers share two divisors, maxValue and pieTotal, which have a
 * floor above zero so that a chart of zeros still divides.
 */
#include "mind/ui/artifacts/MindChartView.h"

#include <algorithm>
#include <cmath>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/artifacts/MindArtifactStyle.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
namespace Style = MindArtifactStyle;

constexpr qreal kBarGap = 6;
constexpr qreal kMinBar = 8;

// Keeps the family and style of `base` but takes the size from the default font: with a 10 point
// default the result is 9 points, whatever size `base` had.
QFont smallFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(9 * QFont().pointSizeF() / 10);
    return font;
}

// Paints the chart body alone. It keeps no chart state of its own, so a repaint draws whatever the
// record holds at that moment.
class ChartArea final : public QWidget
{
public:
    explicit ChartArea(const MindArtifactParse::ChartSpec &spec)
        : m_spec(spec)
    {
        setObjectName(QStringLiteral("mindChartArea"));
        setFixedHeight(int(MindChartView::kChartHeight));
        setMinimumWidth(80);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colours are fetched at each paint and not stored, and their order must follow the
        // fields of Colors: teal, secondary, primary.
        MindChartView::paintChart(
            painter, QRectF(rect()), m_spec, {Style::teal(), Style::secondary(this), Style::primary(this)});
    }

private:
    // A reference, not a copy: the record must outlive the painting of this widget, which holds
    // while it is a child of the view that owns the record.
    const MindArtifactParse::ChartSpec &m_spec;
};

} // namespace

MindChartView::MindChartView(MindArtifactParse::ChartSpec spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
    setObjectName(QStringLiteral("mindChart"));
    QVBoxLayout *layout = Style::column(this, 8);
    m_title = Style::heading(m_spec.title, layout);
    // Pass the member here, not the constructor's argument: the argument has been moved from and
    // is gone once the constructor returns, while the chart area keeps its reference.
    m_area = new ChartArea(m_spec);
    // The chart is only painted, so this name is what a screen reader has to go by.
    m_area->setAccessibleName(chartAccessibilityLabel());
    layout->addWidget(m_area);
    // A missing caption and an empty one are treated alike: no label is made and m_caption stays
    // null.
    if (m_spec.caption && !m_spec.caption->isEmpty()) {
        m_caption = Style::label(*m_spec.caption, TextRole::Caption2, ScreenStyle::Tone::Secondary);
        m_caption->setWordWrap(true);
        layout->addWidget(m_caption);
    }
}

double MindChartView::maxValue(const MindArtifactParse::ChartSpec &spec)
{
    if (spec.points.isEmpty())
        return 1;
    double high = spec.points.first().value;
    for (const auto &point : spec.points)
        high = std::max(high, point.value);
    // Bars and line points divide by this result. With values 0 and -5 it is 0.001 and not 0, so
    // the division stays defined.
    return std::max(high, 0.001);
}

// Examples: 12 gives "12", 12.34 gives "12.3", 2000000 gives "2M", -3200000000 gives "-3.2B" and
// 2.5e15 gives "2.5e15".
QString MindChartView::format(double value)
{
    if (std::isnan(value))
        return QStringLiteral("\u2014");
    // Infinity must leave before the code below, where its logarithm would be turned into an int,
    // which has no defined result.
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-\u221E") : QStringLiteral("\u221E");
    const double size = std::abs(value);
    // Large values read in a few characters with their sign, never as a column of digits.
    if (size >= 1e6) {
        // One decimal, dropped when it is zero: 2.04 becomes "2.0" and then "2", while 2.5 stays
        // "2.5".
        const auto shortly = [](double mantissa) {
            QString text = QString::asprintf("%.1f", mantissa);
            if (text.endsWith(QLatin1String(".0")))
                text.chop(2);
            return text;
        };
        const QString sign = value < 0 ? QStringLiteral("-") : QString();
        // Largest unit first, since the first one that fits is used: 2.5e9 also exceeds a million
        // but must read "2.5B".
        static const std::pair<double, const char *> units[] = {{1e12, "T"}, {1e9, "B"}, {1e6, "M"}};
        if (size < 1e15) {
            for (const auto &[unit, suffix] : units) {
                if (size >= unit)
                    return sign + shortly(size / unit) + QLatin1String(suffix);
            }
        }
        // From 1e15 up the value is split into mantissa and power of ten: 2.5e15 has exponent 15
        // and mantissa 2.5.
        const int exponent = int(std::floor(std::log10(size)));
        double mantissa = size / std::pow(10.0, exponent);
        int shown = exponent;
        // 9.96e20 rounds to 10.0e20: written 1e21.
        if (shortly(mantissa) == QLatin1String("10")) {
            mantissa = 1;
            ++shown;
        }
        return sign + shortly(mantissa) + QStringLiteral("e") + QString::number(shown);
    }
    // Only values below a million in size get here, so the cast to a 64-bit integer cannot
    // overflow.
    if (value == std::trunc(value))
        return QString::number(qint64(value));
    return QString::asprintf("%.1f", value);
}

// Infinite and NaN values do not count. The test for a point is the same as in pieTotal and
// pieSlices and has to stay so, or a pie could be painted with no wedge in it.
bool MindChartView::hasPositive(const MindArtifactParse::ChartSpec &spec)
{
    for (const auto &point : spec.points) {
        if (point.value > 0 && std::isfinite(point.value))
            return true;
    }
    return false;
}

// With a title, the title fills the pattern. Without one, or with only blanks, the text before the
// first colon is kept and trimmed: a pattern "Chart : x" would give "Chart". A pattern that has no
// colon is kept whole.
QString MindChartView::accessibilityLabel(const MindArtifactParse::ChartSpec &spec)
{
    const QString title = spec.title.value_or(QString()).trimmed();
    // A kind other than pie or line is named as bars, in step with what paintChart draws for it.
    const char16_t *key = spec.kind == u"pie" ? u"mind.chart.aria.pie"
        : spec.kind == u"line"                ? u"mind.chart.aria.line"
                                              : u"mind.chart.aria.bar";
    const QString pattern = Style::t(key);
    if (!title.isEmpty())
        return AppLanguageStore::fillPlaceholders(pattern, {title});
    const qsizetype colon = pattern.indexOf(u':');
    QString head = colon < 0 ? pattern : pattern.left(colon);
    while (!head.isEmpty() && (head.back() == u' ' || head.back() == u'\t'))
        head.chop(1);
    while (!head.isEmpty() && (head.front() == u' ' || head.front() == u'\t'))
        head.remove(0, 1);
    return head;
}

double MindChartView::pieTotal(const MindArtifactParse::ChartSpec &spec)
{
    // Only what is above zero takes a share of a pie.
    double total = 0;
    for (const auto &point : spec.points) {
        if (point.value > 0 && std::isfinite(point.value))
            total += point.value;
    }
    return std::max(total, 0.001);
}

// Gives one slice a point, in order, so that slice i belongs to point i. Values 1, 1 and 2 with a
// total of 4 run from -90 to 0, 0 to 90 and 90 to 270 degrees.
QList<MindChartView::Slice> MindChartView::pieSlices(const MindArtifactParse::ChartSpec &spec, double total)
{
    QList<Slice> slices;
    // -90 degrees is straight up, so the first wedge starts at twelve o'clock.
    double angle = -90;
    for (qsizetype i = 0; i < spec.points.size(); ++i) {
        Slice slice;
        slice.start = angle;
        const double value = spec.points.at(i).value;
        // A value that takes no share leaves the angle where it is: its slice is kept with equal
        // start and end, and the next one starts there.
        if (value > 0 && std::isfinite(value))
            angle += value / total * 360;
        slice.end = angle;
        // The opacity runs through 0.45, 0.57, 0.69 and 0.81 and then starts again, so the fifth
        // slice looks like the first.
        slice.opacity = 0.45 + 0.12 * double(i % 4);
        slices.append(slice);
    }
    return slices;
}

// The path starts at the centre, arcTo adds the straight edge to the start of the arc, and closing
// it draws the edge back. Start -90 and end 0 become Qt's start 90 and sweep -90: the upper right
// quarter.
QPainterPath MindChartView::pieSlicePath(const QRectF &rect, double start, double end)
{
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    const QPointF centre = rect.center();
    QPainterPath path(centre);
    // Qt counts angles counter-clockwise with y up; these turn clockwise on screen.
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), -start, -(end - start));
    path.closeSubpath();
    return path;
}

QList<MindChartView::Bar> MindChartView::bars(const MindArtifactParse::ChartSpec &spec, const QSizeF &area)
{
    const qsizetype n = spec.points.size();
    // The width left after the gaps is shared equally, but a bar is never narrower than 8. Three
    // points in 300 give (300 - 12) / 3 = 96 each. The divisor is at least 1, so an empty record
    // is harmless and yields no bars.
    const qreal width = std::max((area.width() - kBarGap * qreal(n - 1)) / qreal(std::max<qsizetype>(n, 1)), kMinBar);
    const qreal row = width * qreal(n) + kBarGap * qreal(std::max<qsizetype>(n - 1, 0));
    const qreal left = (area.width() - row) / 2;
    const double high = maxValue(spec);
    const qreal text = 12;
    QList<Bar> result;
    for (qsizetype i = 0; i < n; ++i) {
        const qreal x = left + qreal(i) * (width + kBarGap);
        // The 36 leaves room for both texts and their gaps. At a height of 160 the tallest bar is
        // 124: it spans 20 to 144, with its value at 4 to 16 and its label at 148 to 160. Zero and
        // negative values still get a stub 4 high.
        const qreal height = std::max(qreal(spec.points.at(i).value / high * (area.height() - 36)), qreal(4));
        Bar bar;
        bar.labelText = QRectF(x, area.height() - text, width, text);
        bar.rect = QRectF(x, bar.labelText.top() - 4 - height, width, height);
        // Wider than the bar by half a gap on each side, so neighbouring value texts meet without
        // overlapping.
        bar.valueText = QRectF(x - kBarGap / 2, bar.rect.top() - 4 - text, width + kBarGap, text);
        result.append(bar);
    }
    return result;
}

QList<QPointF> MindChartView::linePoints(const MindArtifactParse::ChartSpec &spec, const QSizeF &area)
{
    const qsizetype n = spec.points.size();
    const double high = maxValue(spec);
    QList<QPointF> result;
    for (qsizetype i = 0; i < n; ++i) {
        // The points spread from the left edge to the right one. A single point would divide by
        // zero, so the divisor is at least 1 and the point sits at x = 0.
        const qreal x = area.width() * qreal(i) / qreal(std::max<qsizetype>(n - 1, 1));
        // Leaves 6 free at top and bottom for the dots and the line's width. At a height of 160
        // the largest value lies at y = 6, half of it at 80 and zero at 154.
        const qreal y = area.height() - spec.points.at(i).value / high * (area.height() - 12) - 6;
        result.append({x, y});
    }
    return result;
}

void MindChartView::paintChart(
    QPainter &painter, const QRectF &area, const MindArtifactParse::ChartSpec &spec, const Colors &colors)
{
    // Pen, brush, font and origin change below, so each way out, the early return for an empty pie
    // included, has to restore the painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The helpers work from (0, 0) with a size only; moving the origin puts their results inside
    // `area`.
    painter.translate(area.topLeft());
    const QSizeF size = area.size();
    if (spec.kind == u"pie") {
        const qreal side = std::min(size.width(), size.height());
        const QRectF square((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        if (!hasPositive(spec)) {
            // A pie of nothing above zero would be a whole disc that says nothing.
            painter.setPen(colors.secondary);
            painter.drawText(
                QRectF(QPointF(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, Style::t(u"mind.chart.nothingToShow"));
            painter.restore();
            return;
        }
        const QList<Slice> slices = pieSlices(spec, pieTotal(spec));
        for (const Slice &slice : slices)
            painter.fillPath(pieSlicePath(square, slice.start, slice.end), Style::alpha(colors.teal, slice.opacity));
    } else if (spec.kind == u"line") {
        const QList<QPointF> points = linePoints(spec, size);
        QPen pen(colors.teal, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        if (points.size() > 1)
            painter.drawPolyline(points.constData(), int(points.size()));
        // No pen, so the dots are plain discs of radius 3. With one point there is no line and the
        // dot is the whole chart.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.teal);
        for (const QPointF &point : points)
            painter.drawEllipse(point, 3, 3);
    } else {
        // The class name is needed: the local list is also called `bars` and hides the method.
        const QList<Bar> bars = MindChartView::bars(spec, size);
        // Set before the labels are shortened, because fontMetrics must measure with the font that
        // draws them.
        painter.setFont(smallFont(painter.font()));
        for (qsizetype i = 0; i < bars.size(); ++i) {
            const Bar &bar = bars.at(i);
            QPainterPath shape;
            shape.addRoundedRect(bar.rect, 4, 4);
            painter.fillPath(shape, Style::alpha(colors.teal, 0.75));
            painter.setPen(colors.secondary);
            painter.drawText(bar.valueText, Qt::AlignHCenter | Qt::AlignBottom, format(spec.points.at(i).value));
            painter.setPen(colors.primary);
            painter.drawText(bar.labelText, Qt::AlignHCenter | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(spec.points.at(i).label, Qt::ElideRight, int(bar.labelText.width())));
        }
    }
    painter.restore();
}

// Resizes the widget itself and leaves it at that size. The first pass gives the children their
// width, the second takes the height the layout needs at that width, and the last activation
// places the children before they are rendered.
QImage MindChartView::renderImage(int width, qreal scale)
{
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    layout()->activate();
    resize(width,
        layout()->totalHeightForWidth(width) > 0 ? layout()->totalHeightForWidth(width)
                                                 : layout()->sizeHint().height());
    layout()->activate();
    // The image is sized in pixels and then told its scale: a 300 by 200 widget at scale 2 gives
    // 600 by 400 pixels, still drawn in widget units.
    QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // Only the children are rendered, not the widget's own background, so the image has to be
    // filled first.
    image.fill(palette().color(QPalette::Window));
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace murmela

#include "moc_MindChartView.cpp"
