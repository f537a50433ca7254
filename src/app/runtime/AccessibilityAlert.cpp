/*
 * Leads the user to the desktop's accessibility settings, directly or through an alert. The
 * alert's first button calls the same opener that outside callers use, which falls back to a help
 * dialog. Showing and closing the alert share one static pointer, so both act on the same box.
 */
#include "app/runtime/AccessibilityAlert.h"

#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "app/runtime/SettingsHelpDialog.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "dictation/audio/PermissionsStore.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

// A QPointer turns null when the box deletes itself, so callers never see a dangling alert.
QPointer<QMessageBox> &openAlert()
{
    static QPointer<QMessageBox> alert;
    return alert;
}

} // namespace

bool openAccessibilitySettings()
{
    // The variable may hold a list such as "ubuntu:GNOME", hence the lower case and the search
    // within it. Unset, it gives the GNOME program first and then KDE's.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower();
    const QList<QStringList> candidates = desktop.contains("kde")
        ? QList<QStringList> {{QStringLiteral("systemsettings"), QStringLiteral("kcm_access")}}
        : QList<QStringList> {{QStringLiteral("gnome-control-center"), QStringLiteral("universal-access")},
            {QStringLiteral("systemsettings"), QStringLiteral("kcm_access")}};
    for (const QStringList &command : candidates) {
        // The first entry is the program and the rest are its arguments. One that is missing or
        // fails to start gives way to the next candidate.
        const QString program = QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty() && QProcess::startDetached(program, command.mid(1)))
            return true;
    }
    MurmelaLog::error(QStringLiteral("Accessibility settings: no settings program found"));
    SettingsHelpDialog::present(SettingsHelpDialog::Topic::Accessibility);
    return false;
}

QMessageBox *showAccessibilityRetoggleAlert()
{
    // A closed one may still wait for its deletion.
    if (QMessageBox *open = openAlert(); open && open->isVisible()) {
        open->raise();
        return open;
    }
    const AppLanguageStore &language = AppLanguageStore::shared();
    // Someone who never had it on is told to turn it on, not to turn it on again.
    const bool onBefore = UserDefaults::shared().boolValue(PermissionsStore::axEverGrantedKey);
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Murmela"),
        language.t(onBefore ? u"notify.axRetoggle.title" : u"notify.axFirstTime.title"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(language.t(onBefore ? u"notify.axRetoggle.body" : u"notify.axFirstTime.body"));
    QPushButton *open = box->addButton(language.t(u"alert.adhocTcc.openSettings"), QMessageBox::AcceptRole);
    box->addButton(language.t(u"alert.later"), QMessageBox::RejectRole);
    // The signal comes for either button, so the clicked one is compared; the later button just
    // closes the box.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [open](QAbstractButton *clicked) {
        if (clicked == open)
            openAccessibilitySettings();
    });
    box->open();
    openAlert() = box;
    return box;
}

void closeAccessibilityAlert()
{
    // Closing also deletes the box, which empties the shared pointer; with no alert there is
    // nothing to do.
    if (QMessageBox *open = openAlert())
        open->close();
}

} // namespace murmela
