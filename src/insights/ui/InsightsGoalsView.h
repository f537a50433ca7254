#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;

namespace murmela {

class InsightsCard;
class InsightsViewModel;

// One goal ring: today's value against its target, drawn from the top clockwise.
class InsightsGoalRing final : public QWidget
{
    Q_OBJECT

public:
    InsightsGoalRing(const QColor &accent, const QString &unit, QWidget *parent = nullptr);

    void setValue(int value, int target);
    int value() const { return m_value; }
    // 0 below a target of 1, else value / target capped at 1.
    double progress() const;
    static double progress(int value, int target);
    QSize sizeHint() const override { return {88, 88}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    QString m_unit;
    int m_value = 0;
    int m_target = 0;
};

// The goals card: today's speed and fixes against the goals, the sliders that set the goals
// (stored at once), and the day's congratulation while the model celebrates. It reads today's
// figures from the model, never from the database.
class InsightsGoalsView final : public QWidget
{
    Q_OBJECT

public:
    explicit InsightsGoalsView(InsightsViewModel *model, QWidget *parent = nullptr);

    int wpmTarget() const { return m_wpmTarget; }
    int fixTarget() const { return m_fixTarget; }
    InsightsGoalRing *wpmRing() const { return m_wpmRing; }
    InsightsGoalRing *fixesRing() const { return m_fixesRing; }
    QSlider *wpmSlider() const { return m_wpmSlider; }
    QSlider *fixesSlider() const { return m_fixesSlider; }
    bool showsCelebration() const;

private:
    void refresh();
    void onCelebrate(bool celebrate);
    void onWpmMoved(int notches);
    void onFixesMoved(int value);

    QPointer<InsightsViewModel> m_model;
    int m_wpmTarget;
    int m_fixTarget;
    InsightsGoalRing *m_wpmRing = nullptr;
    InsightsGoalRing *m_fixesRing = nullptr;
    QLabel *m_wpmOfTarget = nullptr;
    QLabel *m_fixesOfTarget = nullptr;
    QLabel *m_wpmTargetLine = nullptr;
    QLabel *m_fixTargetLine = nullptr;
    QSlider *m_wpmSlider = nullptr;
    QSlider *m_fixesSlider = nullptr;
    QWidget *m_celebration = nullptr;
};

} // namespace murmela
