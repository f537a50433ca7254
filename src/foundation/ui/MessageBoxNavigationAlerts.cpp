/*
 * Builds a warning box that deletes itself on closing, and keeps a guarded pointer to the latest
 * one.
 */
#include "foundation/ui/MessageBoxNavigationAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace murmela {

void MessageBoxNavigationAlerts::showWarning(
    const QString &title, const QString &informativeText, const QString &buttonTitle)
{
    auto *box = new QMessageBox(m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(title);
    box->setInformativeText(informativeText);
    box->addButton(buttonTitle, QMessageBox::AcceptRole);
    // Becomes null when the box is deleted; an earlier box still open is merely no longer tracked.
    m_box = box;
    box->show();
}

} // namespace murmela
