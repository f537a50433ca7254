/*
 * Builds the question and returns without waiting for the answer, which arrives later through the
 * Delete button's click; the box deletes itself on closing, so the returned pointer holds only
 * until then.
 */
#include "foundation/ui/DeleteConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"

namespace murmela {

QMessageBox *confirmDeletion(QWidget *parent, int count, std::function<void()> onConfirmed)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setText(uiCountText(u"common.deleteConfirm", count));
    box->setInformativeText(AppLanguageStore::shared().t(u"common.deleteConfirmBody"));
    QPushButton *remove = box->addButton(AppLanguageStore::shared().t(u"common.delete"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(AppLanguageStore::shared().t(u"common.cancel"), QMessageBox::RejectRole);
    // Enter keeps the entries: deleting takes a deliberate choice.
    box->setDefaultButton(cancel);
    // Escape and the window's close button count as Cancel, so neither deletes anything.
    box->setEscapeButton(cancel);
    // Tied to the box: if the parent is destroyed first, the box goes with it and onConfirmed
    // never runs.
    QObject::connect(remove, &QPushButton::clicked, box, [onConfirmed = std::move(onConfirmed)] {
        if (onConfirmed)
            onConfirmed();
    });
    box->open();
    return box;
}

} // namespace murmela
