/*
 * Builds a message box that asks whether a text should be saved, adds an editable title and an
 * optional check box to it, and reports the choice through a callback. The box is opened without a
 * nested event loop, so the call returns before the user has answered. The added widgets belong to
 * the box, and the handler reads them when the box finishes, while they still exist.
 */
#include "mind/ui/capture/CaptureConfirmDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::CaptureConfirmDialog {

void present(const QString &notebookTitle, const QString &matchedBy, const QString &snippet,
    const QString &suggestedTitle, bool allowDontAsk, std::function<void(CaptureRouting::CaptureDecision)> answered,
    QWidget *parent)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *box = new QMessageBox(parent);
    box->setObjectName(QLatin1String(kObjectName));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Information);
    box->setText(language.t(u"mind.capture.previewTitle"));
    // An empty notebook title is shown as a dash, so the sentence has no blank where the target
    // should stand.
    box->setInformativeText(AppLanguageStore::fillPlaceholders(language.t(u"mind.capture.previewBody"),
        {notebookTitle.isEmpty() ? QStringLiteral("—") : notebookTitle, matchedBy, snippet}));
    QPushButton *save = box->addButton(language.t(u"mind.capture.previewSave"), QMessageBox::AcceptRole);
    box->addButton(language.t(u"mind.capture.previewCancel"), QMessageBox::RejectRole);
    box->setDefaultButton(save);

    auto *accessory = new QWidget(box);
    auto *column = new QVBoxLayout(accessory);
    column->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLineEdit(suggestedTitle, accessory);
    title->setObjectName(QStringLiteral("sourceTitle"));
    title->setPlaceholderText(language.t(u"mind.capture.previewTitlePlaceholder"));
    title->setMinimumWidth(340);
    column->addWidget(title);
    // Stays null when the choice is not offered; the handler then reports dontAskAgain as false.
    QCheckBox *dontAsk = nullptr;
    if (allowDontAsk) {
        dontAsk = new QCheckBox(language.t(u"mind.capture.previewDontAsk"), accessory);
        dontAsk->setObjectName(QStringLiteral("dontAsk"));
        column->addWidget(dontAsk);
    }
    // Below the texts, above the buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addWidget(accessory, grid->rowCount() - 1, 0, 1, grid->columnCount());

    QObject::connect(box, &QMessageBox::finished, box, [box, save, title, dontAsk, answered = std::move(answered)] {
        CaptureRouting::CaptureDecision decision;
        // Closing by anything but the save button counts as a refusal. The other fields are filled
        // even then: cancelling with the box ticked gives confirmed false and dontAskAgain true.
        decision.confirmed = box->clickedButton() == save;
        decision.sourceTitle = title->text().trimmed();
        decision.dontAskAgain = dontAsk && dontAsk->isChecked();
        if (answered)
            answered(decision);
    });
    box->open();
}

} // namespace murmela::CaptureConfirmDialog
