/*
 * Lets the user pick a folder, exports the notebook there and reports in a line beside the button.
 * A click runs the folder chooser, whose answer starts exportToVault() as a detached coroutine;
 * that fetches the account context, exports under a busy scope and leaves a summary, or none, for
 * update() to show. Busy state and error message live in the bindings handed in, not here.
 */
#include "mind/ui/integrations/MindObsidianExportView.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "base/Coro.h"
#include "mind/export/MindObsidianExport.h"

namespace murmela {

MindObsidianExportView::MindObsidianExportView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent)
    : QWidget(parent)
    , m_notebookID(std::move(notebookID))
    , m_bindings(bindings)
    , m_export(new QPushButton(integrationText(u"mind.obsidian.exportToVault")))
    , m_summaryLabel(integrationCaption({}, true))
{
    setObjectName(QStringLiteral("mindObsidianExportView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_export->setObjectName(QStringLiteral("mindObsidianExport"));
    m_export->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_export);
    m_summaryLabel->setObjectName(QStringLiteral("mindObsidianExportSummary"));
    row->addWidget(m_summaryLabel, 1);
    connect(m_export, &QPushButton::clicked, this, &MindObsidianExportView::chooseAndExport);
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindObsidianExportView::update);
    update();
}

void MindObsidianExportView::chooseAndExport()
{
    // The answer comes by callback, perhaps after the view is gone, so the view is held weakly.
    QPointer guard(this);
    m_choose(this, integrationText(u"mind.obsidian.exportChoosePrompt"), {}, [guard](const QString &folder) {
        if (guard)
            detach(guard->exportToVault(folder), QStringLiteral("Mind vault export"));
    });
}

// Hides QWidget::update(): within this class update() refreshes the button and the summary instead
// of asking for a repaint.
void MindObsidianExportView::update()
{
    m_export->setEnabled(!m_bindings.busy());
    m_summaryLabel->setText(m_summary.value_or(QString()));
}

QCoro::Task<void> MindObsidianExportView::exportToVault(QString vaultFolder)
{
    // The view may go during a co_await, so this is checked after each one before a member is
    // touched.
    QPointer guard(this);
    const auto context = co_await mindIntegrationContext();
    if (!guard)
        co_return;
    if (!context) {
        m_bindings.setErrorMessage(integrationText(u"mind.signInRequired"));
        co_return;
    }
    // Taken after the early exits, which so leave the busy state alone, and held until the
    // coroutine ends.
    const MindBusyScope busy(m_bindings);
    QCoro::Task<MindObsidianExport::Result> exporting = MindObsidianExport::exportNotebookToVault(
        context->base, context->token, m_notebookID, vaultFolder, QString::fromLatin1(kSubfolder), true);
    const std::optional<MindObsidianExport::Result> result
        = co_await mindAttempt(QPointer(&m_bindings), std::move(exporting));
    if (!guard)
        co_return;
    if (result) {
        m_summary = integrationText(u"mind.obsidian.exportDone",
            {QString::number(result->fileCount), QString::number(result->wikilinkCount),
                QDir::toNativeSeparators(result->destinationFolder)});
        m_bindings.setErrorMessage(std::nullopt);
    } else {
        // Drops the summary of an earlier export, which would otherwise read as the success of
        // this one.
        m_summary.reset();
    }
    update();
}

} // namespace murmela
