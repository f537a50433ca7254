/*
 * Asks the user to accept a pairing and hands the answer to a waiting coroutine. The message box
 * and the coroutine meet in a latch, which the box fires with 1 for the accept button and 0 for
 * everything else. withdraw and the destructor end an open question by ending its box.
 */
#include "account/ui/CompanionConsentDialog.h"

#include <memory>

#include <QMessageBox>
#include <QPushButton>

#include "account/ui/LoginTexts.h"
#include "base/Latch.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

CompanionConsentDialog::CompanionConsentDialog(QWidget *parent)
    : m_parent(parent)
{
}

CompanionConsentDialog::~CompanionConsentDialog()
{
    // The pointer is null once the box has deleted itself. Deleting a box still open fires the
    // latch with 0, and the coroutine uses no member after its wait.
    delete m_box.data();
}

void CompanionConsentDialog::withdraw()
{
    // Closed without a click: the answer is a denial.
    if (m_box)
        m_box->close();
}

QCoro::Task<bool> CompanionConsentDialog::askToAccept(QString account)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *box = new QMessageBox(m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Question);
    box->setText(language.t(u"companion.confirmTitle"));
    box->setInformativeText(LoginTexts::formatted(u"companion.confirmBody", account));
    QPushButton *accept = box->addButton(language.t(u"companion.confirmAccept"), QMessageBox::AcceptRole);
    box->addButton(language.t(u"companion.confirmDeny"), QMessageBox::RejectRole);
    box->setDefaultButton(accept);
    m_box = box;

    // Shared ownership, because the destroyed handler can run after the coroutine has ended. On a
    // click both handlers fire, finished first.
    auto answered = std::make_shared<Latch>();
    QObject::connect(box, &QMessageBox::finished, box,
        [answered, box, accept] { answered->fire(box->clickedButton() == accept ? 1 : 0); });
    QObject::connect(box, &QObject::destroyed, [answered] { answered->fire(0); });
    box->open();
    auto pendingWait = answered->wait();
    co_return co_await std::move(pendingWait) == 1;
}

} // namespace murmela
