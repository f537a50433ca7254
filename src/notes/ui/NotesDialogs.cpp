/*
 * Turns dialogs into window-modal sheets and builds message boxes on that, either a notice with OK
 * or a question with a confirming and a cancel button. askNotesQuestion returns at once with the
 * box open; the answer arrives later through the callback, and the returned pointer is good only
 * until the box closes.
 */
#include "notes/ui/NotesDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "notes/ui/NotesUiText.h"

namespace murmela {

void asNotesSheet(QDialog *dialog, const QString &title)
{
    // Replacing the flags hides a widget that is already visible, so this belongs before the
    // dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setWindowModality(Qt::WindowModal);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
}

QMessageBox *askNotesQuestion(QWidget *parent, const NotesQuestion &question, std::function<void()> onConfirm)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(question.objectName);
    asNotesSheet(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(question.confirmLabel.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
    box->setWindowTitle(question.text);
    // The user's titles stand in these texts.
    box->setTextFormat(Qt::PlainText);
    box->setText(question.text);
    box->setInformativeText(question.detail);
    // The format set above covers the main label only. Qt makes a separate label once a detail is
    // set, so it is looked up afterwards and may be absent.
    if (auto *detail = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        detail->setTextFormat(Qt::PlainText);
    if (question.confirmLabel.isEmpty()) {
        box->addButton(QMessageBox::Ok);
        box->open();
        return box;
    }
    QPushButton *confirm = box->addButton(question.confirmLabel, QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("notes.confirm.accept"));
    QPushButton *cancel = box->addButton(notesUiText(u"common.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("notes.confirm.cancel"));
    box->setDefaultButton(question.destructive ? cancel : confirm);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [confirm, onConfirm = std::move(onConfirm)](auto *clicked) {
        // A click on cancel arrives at this signal too, so the clicked button is compared.
        if (clicked == confirm && onConfirm)
            onConfirm();
    });
    box->open();
    return box;
}

} // namespace murmela
