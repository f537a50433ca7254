#pragma once

#include <optional>

#include <QDialog>

#include "mind/client/MindClient.h"
#include "mind/window/MindCallOutcome.h"

class QLabel;
class QProgressBar;

namespace murmela {

// The service's analysis of one notebook: a progress bar until the answer comes, then how many of
// its sources are ready, still processing or failed, the total and the state of its cover. It only
// shows what it is given.
class MindNotebookAnalyzeSheet final : public QDialog
{
    Q_OBJECT

public:
    explicit MindNotebookAnalyzeSheet(const QString &notebookTitle, QWidget *parent = nullptr);

    // The answer, or the sentence saying why the analysis failed.
    void showResult(const MindCallOutcome<MindClient::NotebookAnalyze> &result);

private:
    // Grows the shown sheet to hold the answer's lines.
    void fitAnswer();

    QProgressBar *m_progress;
    QLabel *m_result;
};

} // namespace murmela
