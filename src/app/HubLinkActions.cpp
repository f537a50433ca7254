/*
 * Opens hub pages, help pages and local folders through the desktop's own handlers. Each hub
 * address is worked out at the call from the configured hub URL and API base, so a changed
 * configuration counts from the next click; the language is read in the same way for pages that
 * depend on it.
 */
#include "app/HubLinkActions.h"

#include <QCoreApplication>
#include <QDesktopServices>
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

} // namespace

QUrl hubPage(const ConfigStore &config, const QString &path)
{
    return HubHelpLinks::pageURL(config.config().hubURL, config.config().apiBaseURL, languageCode(), path);
}

void openHub(const ConfigStore &config)
{
    // Opens the bare origin, with neither a language nor a page path added here.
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
    // setQuery replaces any query the page address already had, leaving section=workflows alone.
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

void openConfigFolder(const ConfigStore &config)
{
    open(QUrl::fromLocalFile(config.configDirectory()));
}

void openLogsFolder()
{
    open(QUrl::fromLocalFile(MurmelaLog::logDirectory()));
}

void revealAppInFileManager()
{
    // Opens the folder that holds the executable, without selecting the file: for
    // /opt/app/bin/program it is /opt/app/bin.
    open(QUrl::fromLocalFile(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()));
}

} // namespace murmela::HubLinkActions
