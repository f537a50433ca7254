#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace murmela {

// An item's stored waveform as a row of rounded bars, the played part in the accent colour.
class VoiceWaveformView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultBars = 32;
    static constexpr float kDefaultPeak = 0.15f;

    VoiceWaveformView(const QString &peaksJSON, int height, QWidget *parent = nullptr);

    void setPeaksJSON(const QString &peaksJSON);
    void setProgress(double progress);
    double progress() const { return m_progress; }
    const QList<float> &peaks() const { return m_peaks; }

    // The peaks of a stored waveform; 32 values of 0.15 for an empty or broken one.
    static QList<float> peaksFrom(const QString &peaksJSON);
    // Bar i's rectangle in a row `width` wide and `height` high.
    static QRectF barRect(int index, int count, double width, double height, float peak);
    // Whether bar i is drawn as played.
    static bool isPlayed(int index, int count, double progress);
    // Paints the bars into `rect` (the list rows draw their waveforms with this too).
    static void paintBars(QPainter &painter, const QRectF &rect, const QList<float> &peaks, double progress,
        const QColor &played, const QColor &unplayed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<float> m_peaks;
    int m_height;
    double m_progress = 0;
};

} // namespace murmela
