/*
 * Opens hub pages in the browser and local folders in the file manager. Page addresses are built
 * afresh at each call from the configured hub and API addresses and, except for the bare hub, the
 * current language, so a changed setting counts from the next click. Web addresses go straight to
 * Qt's opener, while folders try a desktop program first and use that opener as the fallback.
 * Callers get no result back.
 */
#include "app/links/HubLinkActions.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QProcess>
#include <QFileInfo>
#include <QUrlQuery>

#include "base/MurmelaLog.h"
#include "foundation/HubLinks.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"

namespace murmela::HubLinkActions {

namespace {

QString languageCode()
{
    return toRaw(AppLanguageStore::shared().current());
}

void open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// A folder goes to the desktop's file manager through xdg-open, which every desktop answers;
// without it, Qt's own opener.
void openFolder(const QString &path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // startDetached reports only whether the program could be launched. If xdg-open starts and
    // then fails, the fallback does not run.
    if (opener.isEmpty() || !QProcess::startDetached(opener, {path}))
        open(QUrl::fromLocalFile(path));
}

} // namespace

QUrl hubPage(const ConfigStore &config, const QString &path)
{
    return HubHelpLinks::pageURL(config.config().hubURL, config.config().apiBaseURL, languageCode(), path);
}

void openHub(const ConfigStore &config)
{
    // The origin alone, with no language or page added.
    open(HubHelpLinks::resolveHubOrigin(config.config().hubURL, config.config().apiBaseURL));
}

void openNotificationsCenter(const ConfigStore &config)
{
    open(hubPage(config, QStringLiteral("notifications")));
}

void openHubWorkflows(const ConfigStore &config)
{
    QUrl url = hubPage(config, QStringLiteral("settings"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("section"), QStringLiteral("workflows"));
    // Set on the finished page address, replacing whatever query it had, so the address ends in
    // "?section=workflows".
    url.setQuery(query);
    open(url);
}

void openHelp(const ConfigStore &config)
{
    open(HubHelpLinks::helpHomeURL(config.config().hubURL, config.config().apiBaseURL, languageCode()));
}

void openHelpArticle(const ConfigStore &config, const QString &category, const QString &slug)
{
    open(HubHelpLinks::helpArticleURL(
        config.config().hubURL, config.config().apiBaseURL, languageCode(), category, slug));
}

void openCrossEntitySearch(const ConfigStore &config)
{
    open(hubPage(config, QStringLiteral("search")));
}

void openHubSecurity(const ConfigStore &config)
{
    const std::optional<QString> configured = config.config().hubURL;
    const QString hub = configured ? configured->trimmed() : QString();
    // The security link takes a single address, so the choice between hub and API is made here. A
    // hub setting of blanks trims to empty and counts as unset.
    open(HubAccountLinks::securitySettingsURL(hub.isEmpty() ? config.config().apiBaseURL : hub, languageCode()));
}

void openConfigFolder(const ConfigStore &config)
{
    openFolder(config.configDirectory());
}

void openLogsFolder()
{
    openFolder(MurmelaLog::logDirectory());
}

void revealAppInFileManager()
{
    const QString executable = QCoreApplication::applicationFilePath();
    // Worked out before the bus is tried, because both fallbacks below open it.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(executable).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        open(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems expects a list of file URIs, not plain paths, so the one executable is converted
    // and wrapped in a list.
    call << QStringList {QUrl::fromLocalFile(executable).toString()} << QString();
    // Without a file manager on the bus the folder opens instead; nothing waits for the answer.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    // The answer arrives after this function has returned, so the folder is captured by value. The
    // application owns the watcher in case it quits before an answer comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *self) {
        // No reply values are read; the empty reply type serves only to learn whether the call
        // failed, for instance because no file manager offers the service.
        if (QDBusPendingReply<>(*self).isError())
            open(folder);
        // Deleted later, not at once, because the watcher is still emitting the signal that runs
        // this code.
        self->deleteLater();
    });
}

} // namespace murmela::HubLinkActions
