/*
 * Shows a dialog that waits for the analysis of one notebook and then displays it. The constructor
 * leaves a running bar and a hidden label; showResult, called once the outcome is known, hides the
 * bar and fills the label with either a failure sentence or the counts. Both branches finish in
 * fitAnswer, because the text arrives in a window already laid out without it.
 */
#include "mind/ui/library/MindNotebookAnalyzeSheet.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/PlainLabel.h"
#include "mind/ui/MindUiText.h"

namespace murmela {

using mindui::text;

MindNotebookAnalyzeSheet::MindNotebookAnalyzeSheet(const QString &notebookTitle, QWidget *parent)
    : QDialog(parent)
    , m_progress(new QProgressBar)
    , m_result(plainLabel())
{
    setObjectName(QStringLiteral("mindAnalyzeSheet"));
    setWindowTitle(notebookTitle);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    // The answer comes after the sheet is shown: the sheet grows to hold all of its lines.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    auto *heading = plainLabel(notebookTitle);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // A range of 0 to 0 makes the bar run without a percentage, as no progress figure reaches this
    // sheet.
    m_progress->setRange(0, 0);
    layout->addWidget(m_progress);
    m_result->setWordWrap(true);
    m_result->hide();
    layout->addWidget(m_result);
    auto *close = new QPushButton(text(u"mind.library.close"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void MindNotebookAnalyzeSheet::showResult(const MindCallOutcome<MindClient::NotebookAnalyze> &outcome)
{
    // The bar goes with any answer: one left showing in the open sheet animates for good.
    m_progress->hide();
    // A failure that carries no sentence gets the general one, so the label is not shown empty.
    if (!outcome) {
        m_result->setText(outcome.failure.isEmpty() ? text(u"mind.error.failed") : outcome.failure);
        m_result->show();
        fitAnswer();
        return;
    }
    const std::optional<MindClient::NotebookAnalyze> &result = outcome.value;
    // A count the service left out is shown as 0 and cannot be told from a real zero.
    auto n = [](std::optional<qint64> v) { return QString::number(v.value_or(0)); };
    QString lines = AppLanguageStore::fillPlaceholders(text(u"mind.library.analyzeTotals"),
        {n(result->source_total), n(result->source_ready), n(result->source_pending), n(result->source_failed)});
    if (result->cover_status)
        lines
            += u'\n' + AppLanguageStore::fillPlaceholders(text(u"mind.library.analyzeCover"), {*result->cover_status});
    m_result->setText(lines);
    m_result->show();
    fitAnswer();
}

void MindNotebookAnalyzeSheet::fitAnswer()
{
    // Activating first makes the layout take in the label just shown, so that adjustSize works
    // from the new size hint.
    if (layout())
        layout()->activate();
    adjustSize();
}

} // namespace murmela

#include "moc_MindNotebookAnalyzeSheet.cpp"
