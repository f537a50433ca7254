/*
 * Turns the outcome the checker already holds into a message box and opens it without waiting for
 * the user. No check is started here, so the box tells what the last check found; icon, text and
 * buttons follow from that outcome. The download button hands the work back to the checker.
 */
#include "app/updates/UpdateCheckAnswer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/updates/AppUpdateChecker.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"

namespace murmela {

using uitext::t;

namespace {

} // namespace

QMessageBox *UpdateCheckAnswer::show(QWidget *parent, AppUpdateChecker &checker)
{
    auto *box = new QMessageBox(parent);
    // The box deletes itself once closed, so the returned pointer is valid only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(t(u"settings.host.checkForUpdates"));
    const QString current = AppUpdateChecker::currentVersion();
    switch (checker.lastOutcome()) {
    case AppUpdateChecker::Outcome::UpdateAvailable: {
        box->setIcon(QMessageBox::Information);
        box->setText(AppLanguageStore::fillPlaceholders(
            t(u"update.check.available"), {checker.latestVersion().value_or(QString()), current}));
        QPushButton *download = box->addButton(t(u"update.hardBlock.download"), QMessageBox::AcceptRole);
        // The box is the connection's context, which ends the connection with it; the checker is
        // held by reference and must outlive the box.
        QObject::connect(download, &QPushButton::clicked, box, [&checker] { checker.openDownload(); });
        box->addButton(QMessageBox::Close);
        break;
    }
    case AppUpdateChecker::Outcome::UpToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(AppLanguageStore::fillPlaceholders(t(u"update.check.upToDate"), {current}));
        box->addButton(QMessageBox::Ok);
        break;
    case AppUpdateChecker::Outcome::Unreachable:
    // With no outcome yet there is nothing to report, so it reads like a service that did not
    // answer.
    case AppUpdateChecker::Outcome::None:
        box->setIcon(QMessageBox::Warning);
        box->setText(t(u"update.check.unreachable"));
        box->setInformativeText(t(u"update.check.unreachableHint"));
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    box->open();
    return box;
}

} // namespace murmela
