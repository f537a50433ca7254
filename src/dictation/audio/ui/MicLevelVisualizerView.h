#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace murmela {

// The input level drawn as a row of bars that light from the left, warm in the last six and
// hot in the last three. Its lengths follow the widget's font, so they grow with the text size.
class MicLevelVisualizerView final : public QWidget
{
    Q_OBJECT

public:
    // What one bar shows.
    enum class BarTone { inactive, active, warm, hot };

    explicit MicLevelVisualizerView(QWidget *parent = nullptr, int barCount = 12);

    float level() const { return m_level; }
    // Animates to `level` (ease-out, 80 ms) unless the desktop turns animations off.
    void setLevel(float level);
    int barCount() const { return m_barCount; }

    // Whether bar `index` is lit at `level`: from (index + 1) / barCount × 0.85 on.
    static bool isBarActive(float level, int index, int barCount);
    static BarTone barTone(float level, int index, int barCount);
    // Bar heights in points before text scaling: the minimum, or 2 more for each bar to the left.
    static double barHeightPoints(float level, int index, int barCount);

    double barHeight(int index) const;
    QColor barColor(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double scale() const;
    void updateAccessibleValue();

    int m_barCount;
    float m_level = 0;
    float m_shown = 0;
    QVariantAnimation *m_animation;
};

} // namespace murmela
