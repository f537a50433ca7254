#pragma once

#include <functional>

#include <QColor>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace murmela {

struct InsightsSummary;
class InsightsGoalsView;
class InsightsViewModel;
class InsightsWpmGauge;

// The usage dashboard: the header, then either the empty state or the period picker, the speed,
// fixes and words cards, the goal rings, the period cards, the usage breakdown, the Mind card and
// the streak card with its heatmap. A self-contained view over its own model (owned), which it
// reloads when shown, on a period change, on paging and on "murmela.insightsDidChange"; its cards
// are built again from the model whenever the model publishes.
class InsightsDashboardView final : public QWidget
{
    Q_OBJECT

public:
    explicit InsightsDashboardView(
        InsightsViewModel *model, const QColor &accent = QColor(), QWidget *parent = nullptr);
    ~InsightsDashboardView() override;

    InsightsViewModel *model() const { return m_model; }
    // Opens the share sheet over the summary on show; while none is set the header has no Share
    // button.
    using ShareAction = std::function<void(QWidget *parent, const InsightsSummary &summary)>;
    void setShareAction(ShareAction action);
    InsightsGoalsView *goalsView() const { return m_goals; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void clearSections();
    QWidget *header() const;
    QWidget *emptyState() const;
    QWidget *periodPicker();
    QWidget *topMetrics();
    QWidget *wpmCard();
    QWidget *fixesCard() const;
    QWidget *totalWordsCard() const;
    QWidget *periodStats() const;
    QWidget *usageBreakdown() const;
    QWidget *mindSection() const;
    QWidget *streakSection();
    void onAnimatedWpm(double wpm);

    InsightsViewModel *m_model;
    QColor m_accent;
    ShareAction m_share;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_sections = nullptr;
    InsightsGoalsView *m_goals = nullptr;
    QPointer<QLabel> m_wpmNumber;
    QPointer<InsightsWpmGauge> m_gauge;
};

} // namespace murmela
