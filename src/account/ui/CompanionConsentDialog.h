#pragma once

#include <QMessageBox>
#include <QPointer>

#include "account/CompanionConsent.h"

class QWidget;

namespace murmela {

// The pairing consent as an application-modal alert, opened with open() (no nested event loop).
// Closing the alert, or its destruction, counts as a denial.
class CompanionConsentDialog final : public CompanionConsent
{
public:
    explicit CompanionConsentDialog(QWidget *parent = nullptr);
    ~CompanionConsentDialog() override;

    QCoro::Task<bool> askToAccept(QString account) override;
    // Closes the alert, if one is open.
    void withdraw() override;

    // The alert being shown, if any.
    QMessageBox *currentBox() const { return m_box; }

private:
    QPointer<QWidget> m_parent;
    QPointer<QMessageBox> m_box;
};

} // namespace murmela
