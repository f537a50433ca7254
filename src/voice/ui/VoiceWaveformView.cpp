/*
 * Turns a JSON array of peaks into bars and paints them in two colours split at the progress. The
 * parsing, geometry and painting are static and keep no state, so they work without a widget; the
 * widget itself adds the stored peaks, the progress and the repaints.
 */
#include "voice/ui/VoiceWaveformView.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>

namespace murmela {

VoiceWaveformView::VoiceWaveformView(const QString &peaksJSON, int height, QWidget *parent)
    : QWidget(parent)
    , m_peaks(peaksFrom(peaksJSON))
    , m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VoiceWaveformView::setPeaksJSON(const QString &peaksJSON)
{
    m_peaks = peaksFrom(peaksJSON);
    update();
}

void VoiceWaveformView::setProgress(double progress)
{
    // Repeated reports of the same position cost no repaint.
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

QList<float> VoiceWaveformView::peaksFrom(const QString &peaksJSON)
{
    const QJsonDocument document = QJsonDocument::fromJson(peaksJSON.toUtf8());
    QList<float> peaks;
    if (document.isArray()) {
        for (const QJsonValue &value : document.array()) {
            // One entry that is not a number discards the whole array: [0.2, "x"] gives the
            // default bars. The result is therefore not empty, whatever the input.
            if (!value.isDouble())
                return QList<float>(kDefaultBars, kDefaultPeak);
            peaks.append(float(value.toDouble()));
        }
    }
    if (peaks.isEmpty())
        return QList<float>(kDefaultBars, kDefaultPeak);
    return peaks;
}

QRectF VoiceWaveformView::barRect(int index, int count, double width, double height, float peak)
{
    // One pixel of each slot is the gap: 50 bars in 200 pixels are 3 wide and start 4 apart.
    const double barWidth = std::max(width / count - 1.0, 1.0);
    // Silence still shows as a bar 2 pixels high, centred like the others.
    const double barHeight = std::max(height * double(peak), 2.0);
    return {index * (barWidth + 1.0), (height - barHeight) / 2.0, barWidth, barHeight};
}

bool VoiceWaveformView::isPlayed(int index, int count, double progress)
{
    // A bar changes colour when the progress reaches its start: of 4 bars at 0.5, bars 0 to 2 are
    // played.
    return progress >= double(index) / double(count);
}

void VoiceWaveformView::paintBars(QPainter &painter, const QRectF &rect, const QList<float> &peaks, double progress,
    const QColor &played, const QColor &unplayed)
{
    const int count = int(peaks.size());
    // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QRectF bar = barRect(i, count, rect.width(), rect.height(), peaks[i]).translated(rect.topLeft());
        painter.setBrush(isPlayed(i, count, progress) ? played : unplayed);
        painter.drawRoundedRect(bar, 1, 1);
    }
    painter.restore();
}

QSize VoiceWaveformView::sizeHint() const
{
    return {200, m_height};
}

void VoiceWaveformView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor unplayed = palette().color(QPalette::PlaceholderText);
    unplayed.setAlphaF(0.45f);
    paintBars(painter, QRectF(rect()), m_peaks, m_progress, palette().color(QPalette::Highlight), unplayed);
}

} // namespace murmela

#include "moc_VoiceWaveformView.cpp"
