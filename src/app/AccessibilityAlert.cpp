/*
 * Finds and starts a desktop settings program at its accessibility page, and builds the critical
 * message box whose accept button does the same.
 */
#include "app/AccessibilityAlert.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

void openAccessibilitySettings()
{
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower();
    // The match is by substring, as the variable may list several names: "ubuntu:GNOME" has no
    // "kde", so it gets both programs, GNOME's first. An unset variable does too.
    const QList<QStringList> candidates = desktop.contains("kde")
        ? QList<QStringList> {{QStringLiteral("systemsettings"), QStringLiteral("kcm_access")}}
        : QList<QStringList> {{QStringLiteral("gnome-control-center"), QStringLiteral("universal-access")},
            {QStringLiteral("systemsettings"), QStringLiteral("kcm_access")}};
    for (const QStringList &command : candidates) {
        const QString program = QStandardPaths::findExecutable(command.first());
        // A program that is absent or fails to start passes the turn to the next; the error is
        // logged only when none started.
        if (!program.isEmpty() && QProcess::startDetached(program, command.mid(1)))
            return;
    }
    MurmelaLog::error(QStringLiteral("Accessibility settings: no settings program found"));
}

QMessageBox *showAccessibilityRetoggleAlert()
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    auto *box
        = new QMessageBox(QMessageBox::Critical, QStringLiteral("Murmela"), language.t(u"notify.axRetoggle.title"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(language.t(u"notify.axRetoggle.body"));
    QPushButton *open = box->addButton(language.t(u"alert.adhocTcc.openSettings"), QMessageBox::AcceptRole);
    box->addButton(language.t(u"alert.later"), QMessageBox::RejectRole);
    // With the box as context, the connection ends with it, so the captured button, its child, is
    // never used after deletion.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [open](QAbstractButton *clicked) {
        if (clicked == open)
            openAccessibilitySettings();
    });
    box->open();
    // The pointer dangles once the box has closed and deleted itself; a caller keeping it needs a
    // QPointer.
    return box;
}

} // namespace murmela
