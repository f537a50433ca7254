#pragma once

#include <optional>

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QWidget>

#include "foundation/ui/ScreenStyle.h"
#include "insights/records/InsightsSummary.h"

class QVBoxLayout;

namespace murmela {

// The dashboard's accent: sRGB 0.08, 0.45, 0.42.
QColor insightsAccent();

// A label showing `value` in the role's size and the tone's colour.
QLabel *insightsText(QWidget *parent, const QString &value, ScreenStyle::TextRole role,
    ScreenStyle::Tone tone = ScreenStyle::Tone::Primary, bool bold = false);

// One line of a name the service gave (cleaned by InsightsLeaderboardModel::shortName): elided to
// the width its cell gives it and drawn as a bidirectional isolate (U+2068 … U+2069), so that it
// can neither widen the screen nor reorder what stands beside it. text() is the whole name.
class InsightsNameLabel final : public QLabel
{
    Q_OBJECT

public:
    InsightsNameLabel(
        const QString &name, ScreenStyle::TextRole role, ScreenStyle::Tone tone, bool bold, QWidget *parent = nullptr);

    // What is drawn at the present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The frame of a dashboard card: a rounded panel in the control background colour around a column
// of `spacing` points. Large cards have a margin of 16 and corners of 12; the period cards 12 and 10.
class InsightsCard final : public QFrame
{
    Q_OBJECT

public:
    enum class Size { Large, Small };

    InsightsCard(Size size, int spacing, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    // The colour the card's texts stand on.
    QColor fill() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Size m_size;
    QVBoxLayout *m_column = nullptr;
};

// A signed percentage on a capsule: green from 0 up, orange below.
class InsightsBadge final : public QLabel
{
    Q_OBJECT

public:
    InsightsBadge(int percent, QWidget *parent = nullptr);

    int percent() const { return m_percent; }
    // The capsule's colour: green or orange at opacity 0.15.
    QColor capsule() const;

    // "+12%", "+0%", "-7%".
    static QString signedPercent(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_percent;
};

// The badge of the total-words card: the change against the previous period when there is one,
// else this month against last month, else none.
struct TotalWordsBadge
{
    enum class Kind { PeriodDelta, MonthChange };
    Kind kind;
    int percent;
};
std::optional<TotalWordsBadge> totalWordsBadge(const InsightsSummary &summary);

// The speed gauge: an arc open at the bottom from 0.15 to 0.85 of the circle, filled up to
// 0.15 + 0.7 × min(wpm / 140, 1).
class InsightsWpmGauge final : public QWidget
{
    Q_OBJECT

public:
    explicit InsightsWpmGauge(const QColor &accent, QWidget *parent = nullptr);

    void setWpm(double wpm);
    // Where the fill ends, as a fraction of the circle; 0.15 for no fill.
    double fillEnd() const;
    QSize sizeHint() const override { return {120, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    double m_wpm = 0;
};

// One category's bar: `percent` of the strip's width in the accent at the rank's opacity.
class InsightsCategoryBar final : public QWidget
{
    Q_OBJECT

public:
    InsightsCategoryBar(double percent, int rank, const QColor &accent, QWidget *parent = nullptr);

    double opacity() const { return rankOpacity(m_rank); }
    // 1.0 for the first, 0.65 for the next two, 0.35 for the rest.
    static double rankOpacity(int rank);
    QSize sizeHint() const override { return {200, 10}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_percent;
    int m_rank;
    QColor m_accent;
};

// The heatmap's day cells: up to 28 columns of 14 points, 3 apart, filling rows left to right.
class InsightsHeatmapGrid final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxColumns = 28;

    InsightsHeatmapGrid(QList<InsightsDailyBucket> buckets, const QColor &accent, QWidget *parent = nullptr);

    int columnCount() const;
    int rowCount() const;
    QRect cellRect(int index) const;
    // The cell's accent opacity: 0.15 + 0.85 × words / the busiest day's words.
    double cellOpacity(int index) const;
    QString cellToolTip(int index) const;

    static double opacity(int words, int busiestWords);
    // "2026-03-01: 1234 words · 2 apps · Mail".
    static QString toolTip(const InsightsDailyBucket &bucket);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<InsightsDailyBucket> m_buckets;
    QColor m_accent;
    int m_busiest = 1;
};

} // namespace murmela
