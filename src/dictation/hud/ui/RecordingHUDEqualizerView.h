#pragma once

#include <QTimer>
#include <QWidget>

#include "foundation/config/HudConfig.h"

namespace murmela {

// The pill drawn while the microphone prepares and records: a capsule with bars that follow
// the level and a slow wave. Redraws 45 times a second while shown; never takes the pointer.
class RecordingHUDEqualizerView final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingHUDEqualizerView(QWidget *parent = nullptr);

    double audioLevel() const { return m_audioLevel; }
    void setAudioLevel(double level);
    HudEqualizerMode displayMode() const { return m_displayMode; }
    void setDisplayMode(HudEqualizerMode mode);
    /// Restarts the animation clock and shows the view.
    void startAnimating();
    /// Stops the clock, zeroes the level and hides the view.
    void stopAnimating();

    /// Draws the pill of `mode` into `bounds` at `level` and animation time `animTime` seconds.
    static void paintPill(
        QPainter &painter, const QRectF &bounds, HudEqualizerMode mode, double level, double animTime);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_audioLevel = 0;
    HudEqualizerMode m_displayMode = HudEqualizerMode::Minimal;
    double m_animTime = 0;
    QTimer m_timer;
};

} // namespace murmela
