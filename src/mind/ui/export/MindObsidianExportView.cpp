/*
 * Runs the export of one notebook from a button press to a summary or an error. exportToVault is a
 * coroutine that takes the steps in order: pick the folder, get the address and token, write the
 * notes, report. The first two steps go through m_choose and m_auth, which start as the static
 * methods here and can be replaced. The widget may be destroyed while the coroutine is suspended,
 * so the coroutine checks for that after each wait before it touches a member. A finished export
 * sets either the summary or the error and clears the other.
 */
#include "mind/ui/export/MindObsidianExportView.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "foundation/ui/OwnedModal.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/export/MindObsidianExport.h"
#include "mind/ui/MindUiText.h"
#include "mind/window/MindFailureText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using mindui::text;

namespace {

} // namespace

MindObsidianExportView::MindObsidianExportView(QString notebookID, QWidget *parent)
    : QWidget(parent)
    , m_notebookID(std::move(notebookID))
    , m_choose(&MindObsidianExportView::chooseVaultFolder)
    , m_auth(&MindObsidianExportView::mindAuthContext)
    , m_button(new QPushButton(text(u"mind.obsidian.exportToVault")))
    , m_summaryLabel(plainLabel())
{
    setObjectName(QStringLiteral("mind-obsidian-export"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_button->setObjectName(QStringLiteral("mind-obsidian-export-button"));
    // Inside a dialog, a push button may otherwise become the one that Enter presses.
    m_button->setAutoDefault(false);
    m_summaryLabel->setObjectName(QStringLiteral("mind-obsidian-export-summary"));
    m_summaryLabel->setTextFormat(Qt::PlainText);
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_summaryLabel->font();
    // Scales whatever font the label has: 10 points become 8.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_summaryLabel->setFont(small);
    m_summaryLabel->hide();
    // The button was created without a parent; adding it to this widget's layout gives this widget
    // ownership of it.
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addWidget(m_summaryLabel, 1, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this,
        [this] { detach(exportToVault(), QStringLiteral("Mind vault export")); });
}

std::optional<QString> MindObsidianExportView::chooseVaultFolder(QWidget *parent)
{
    OwnedModal<QFileDialog> dialog(parent);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, text(u"mind.obsidian.exportChoosePrompt"));
    // exec() runs a nested event loop in which the dialog can be destroyed along with its parent.
    // The order of the tests matters: alive() has to come before selectedFiles(), which would
    // otherwise be called on a dead dialog.
    if (dialog->exec() != QDialog::Accepted || !dialog.alive() || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

QCoro::Task<std::optional<std::pair<QString, QString>>> MindObsidianExportView::mindAuthContext()
{
    MindHost *host = MindHost::installed();
    if (!host)
        co_return std::nullopt;
    QString token;
    try {
        QCoro::Task<QString> asking = host->validAccessToken(host->apiBaseURL());
        token = co_await std::move(asking);
    } catch (const std::exception &) {
        // A failed token request gives the same answer as having no host, so exportToVault shows
        // the sign-in message for both.
        co_return std::nullopt;
    }
    // The address is read again: it is the one the token belongs to now.
    co_return std::pair {host->apiBaseURL(), token};
}

QCoro::Task<void> MindObsidianExportView::exportToVault()
{
    if (m_busy)
        co_return;
    const std::optional<QString> folder = m_choose ? m_choose(this) : std::nullopt;
    if (!folder)
        co_return;
    // QPointer turns null when the widget is destroyed; `this` alone could not tell after a wait.
    QPointer<MindObsidianExportView> self(this);
    std::optional<std::pair<QString, QString>> context;
    // Without an auth function the context stays empty and counts as signed out.
    if (m_auth) {
        auto asking = m_auth();
        context = co_await std::move(asking);
    }
    if (!self)
        co_return;
    if (!context) {
        setError(text(u"mind.signInRequired"));
        co_return;
    }
    // Set after the folder and sign-in steps, so the early returns above have no busy state to
    // undo.
    setBusy(true);
    std::optional<MindObsidianExport::Result> result;
    QString failure;
    try {
        auto running = MindObsidianExport::exportNotebookToVault(
            context->first, context->second, m_notebookID, *folder, QLatin1String(kSubfolder), true);
        result = co_await std::move(running);
    } catch (const std::exception &error) {
        // Result and failure are locals of the coroutine, so either can be stored before the
        // widget is known to be still there.
        failure = mindFailureText(error, QStringLiteral("Mind vault export"));
    }
    if (!self)
        co_return;
    if (result) {
        // The summary starts with this sentence and gains up to two more: 3 kept edited notes and
        // 0 kept beside give two sentences in all.
        QString summary = AppLanguageStore::fillPlaceholders(text(u"mind.obsidian.exportDone"),
            {QString::number(result->fileCount), QString::number(result->wikilinkCount),
                QDir::toNativeSeparators(result->destinationFolder)});
        // Notes edited in the vault since the last export were left as the user wrote them.
        if (result->keptEditedCount > 0)
            summary += u' '
                + AppLanguageStore::fillPlaceholders(
                    text(u"mind.obsidian.exportKeptEdited"), {QString::number(result->keptEditedCount)});
        // Files the export had not written were kept; its copies went beside them.
        if (result->keptBesideCount > 0)
            summary += u' '
                + AppLanguageStore::fillPlaceholders(
                    text(u"mind.obsidian.exportKeptBeside"), {QString::number(result->keptBesideCount)});
        setSummary(summary);
        setError(std::nullopt);
    } else {
        setError(failure);
        setSummary(std::nullopt);
    }
    // Comes last, so a listener to busyChanged(false) already finds the new error and summary in
    // place.
    setBusy(false);
}

void MindObsidianExportView::setBusy(bool busy)
{
    // The member changes before the signal goes out, so a slot that calls busy() reads the new
    // value.
    m_busy = busy;
    m_button->setEnabled(!busy);
    Q_EMIT busyChanged(busy);
}

void MindObsidianExportView::setError(std::optional<QString> message)
{
    m_error = std::move(message);
    // Sent on every call, also with no message, which lets the host take down an earlier error.
    Q_EMIT errorMessageChanged(m_error);
}

void MindObsidianExportView::setSummary(std::optional<QString> summary)
{
    m_summary = std::move(summary);
    m_summaryLabel->setText(m_summary.value_or(QString()));
    m_summaryLabel->setVisible(m_summary.has_value());
}

} // namespace murmela

#include "moc_MindObsidianExportView.cpp"
