#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/records/SourceActionRecords.h"
#include "mind/records/SourceRecords.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The service's analysis of one source (engine, confidence, summary and outline) with a button
// that has the service run it. It reads the stored analysis once it is first shown; the host
// closes it when `onClose` is called.
class MindArticleAnalysisPanel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    static constexpr int kMinimumHeight = 280;
    // The analysis scrolls beyond this height.
    static constexpr int kMaximumAnalysisHeight = 420;

    // What the panel's content shows.
    enum class Content { Empty, Progress, Analysis };

    MindArticleAnalysisPanel(MindClient::Source source, std::function<void()> onClose, QWidget *parent = nullptr);

    // Reads the stored analysis; any failure shows the empty state and no message. Signed out,
    // nothing happens. An answer that comes after a run has started is dropped.
    QCoro::Task<void> loadExisting();
    // Has the service analyse the source; a failure shows its text above what was shown before.
    // Signed out, nothing happens.
    QCoro::Task<void> runAnalysis();

    // "Engine: <name> · <percent>%": the confidence cut to a whole percentage, 0 without one.
    static QString engineLine(const MindClient::ArticleAnalysis &analysis);

    const MindClient::Source &source() const { return m_source; }
    const std::optional<MindClient::ArticleAnalysis> &analysis() const { return m_analysis; }
    bool busy() const { return m_busy; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    Content content() const;
    QPushButton *runButton() const { return m_run; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshView();

    MindClient::Source m_source;
    std::function<void()> m_onClose;
    std::optional<MindClient::ArticleAnalysis> m_analysis;
    bool m_busy = false;
    std::optional<QString> m_errorMessage;
    bool m_shownOnce = false;
    // Raised at each run, so that a slower load cannot replace the run's answer.
    int m_runNumber = 0;

    QLabel *m_error;
    QWidget *m_analysisArea;
    QWidget *m_content;
    QLabel *m_engine;
    QLabel *m_summary;
    QLabel *m_outlineHeading;
    QLabel *m_outline;
    QProgressBar *m_progress;
    QLabel *m_empty;
    QPushButton *m_run;
};

} // namespace murmela
