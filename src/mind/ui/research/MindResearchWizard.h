#pragma once

#include <QWidget>

#include "mind/ingest/MindResearchWizardModel.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The research wizard of a notebook: the goal, its plan with a search per step, the coverage
// check with its suggested searches, the results to pick and their ingest. The workspace shows
// it in a sheet from the sources and the chat column.
class MindResearchWizard final : public QWidget
{
    Q_OBJECT

public:
    explicit MindResearchWizard(MindResearchWizardModel::Host host, QWidget *parent = nullptr);

    MindResearchWizardModel *model() const { return m_model; }
    QPlainTextEdit *goalField() const { return m_goal; }
    QPushButton *planButton() const { return m_plan; }
    QPushButton *gapButton() const { return m_gap; }
    QPushButton *ingestButton() const { return m_ingest; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildPlan();
    void rebuildGap();
    void rebuildResults();

    MindResearchWizardModel *m_model;
    bool m_appeared = false;
    QPlainTextEdit *m_goal;
    QPushButton *m_plan;
    QPushButton *m_gap;
    QWidget *m_planSection;
    QVBoxLayout *m_planRows;
    QWidget *m_gapSection;
    QVBoxLayout *m_gapRows;
    QWidget *m_resultsSection;
    QVBoxLayout *m_resultRows;
    QPushButton *m_ingest;
    QLabel *m_error;
    QProgressBar *m_progress;
};

} // namespace murmela
