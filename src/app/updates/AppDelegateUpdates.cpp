// The application delegate's side of the update checker: the checks, the menus' refresh, the
// dashboard's update banner and the alert of a version below the minimum supported.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "account/APIHealth.h"
#include "app/AppDelegate.h"
#include "app/DelegateAction.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/runtime/ShellRuntime.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"

namespace murmela {

using uitext::t;

namespace {

const QString kMainWindowRefresh = QStringLiteral("murmela.mainWindow.refresh");

} // namespace

void AppDelegate::installSettingsAndUpdates()
{
    QPointer<AppDelegate> self(this);
    shellHooks().checkForAppUpdate = [self] {
        if (self)
            self->checkForAppUpdate(false);
    };
    shellHooks().showSettings = [self](std::optional<SettingsTab> tab) {
        if (self)
            self->showSettings(tab.value_or(SettingsTab::General));
    };
    AppUpdateChecker::Hooks hooks;
    hooks.stateChanged = [self] {
        if (!self)
            return;
        self->rebuildMenu();
        self->bumpStatusMenuIfNeeded(true);
        NotificationCenter::shared().post(kMainWindowRefresh);
    };
    hooks.belowMinimum = [self] {
        if (self)
            self->presentUpdateHardBlockIfNeeded();
    };
    hooks.hubURL = [self] {
        if (!self)
            return QUrl();
        const AppConfig &config = self->configStore().config();
        return HubHelpLinks::resolveHubOrigin(config.hubURL, config.apiBaseURL);
    };
    AppUpdateChecker::shared().setHooks(std::move(hooks));

    // The dashboard's update banner.
    MainWindowCallbacks &dashboard = dashboardHooks();
    dashboard.updateOffer = []() -> std::optional<QString> {
        const AppUpdateChecker &checker = AppUpdateChecker::shared();
        return checker.shouldPromptUpdate() ? checker.latestVersion() : std::nullopt;
    };
    dashboard.onOpenUpdate = [] { AppUpdateChecker::shared().openDownload(); };
    dashboard.onDismissUpdate = [self] {
        AppUpdateChecker::shared().dismissPromptForCurrentLatest();
        if (self)
            self->rebuildMenu();
    };
    // The dashboard checks on its own when it refreshes: the cache and the wait after failures hold.
    dashboard.onCheckForUpdates = onApp(*this, [](AppDelegate &app) { app.checkForAppUpdate(false); });
}

void AppDelegate::checkForAppUpdate(bool force)
{
    const QString base = APIHealth::shared().activeBaseFor(configStore().config().apiBaseURL);
    detach(AppUpdateChecker::shared().check(base, force), QStringLiteral("update check"));
}

QMessageBox *AppDelegate::updateHardBlockAlert() const
{
    return m_updateAlert;
}

void AppDelegate::presentUpdateHardBlockIfNeeded()
{
    AppUpdateChecker &checker = AppUpdateChecker::shared();
    if (!checker.isBelowMinSupported())
        return;
    // One alert at a time: a check while it is open leaves it as it is.
    if (m_updateAlert)
        return;
    const QString minimum = checker.minSupportedVersion().value_or(QStringLiteral("?"));
    const QString latest = checker.latestVersion().value_or(minimum);
    auto *alert = new QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(),
        t(u"update.hardBlock.title"), QMessageBox::NoButton);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(AppLanguageStore::fillPlaceholders(t(u"update.hardBlock.body"), {minimum, latest}));
    QPushButton *download = alert->addButton(t(u"update.hardBlock.download"), QMessageBox::AcceptRole);
    QPushButton *notes = alert->addButton(t(u"update.hardBlock.notes"), QMessageBox::RejectRole);
    alert->setDefaultButton(download);
    connect(download, &QPushButton::clicked, this, [] { AppUpdateChecker::shared().openDownload(); });
    connect(notes, &QPushButton::clicked, this, [] { AppUpdateChecker::shared().openReleaseNotes(); });
    m_updateAlert = alert;
    // Window-modal for nobody and no nested event loop: the application stays usable.
    alert->open();
    alert->raise();
    alert->activateWindow();
}

void AppDelegate::openUpdateDownloadAction()
{
    AppUpdateChecker::shared().openDownload();
}

} // namespace murmela
