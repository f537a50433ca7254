#pragma once

#include <QString>
#include <QUrl>

namespace murmela {

class ConfigStore;

// The hub pages, help articles and local folders the menus open, in the default browser or the
// file manager. Whether anything opened is not reported. Main thread.
namespace HubLinkActions {

// <hub origin>[/<language>]/<path>; `path` may hold several components.
QUrl hubPage(const ConfigStore &config, const QString &path);

void openHub(const ConfigStore &config);
void openNotificationsCenter(const ConfigStore &config);
// The hub's settings page on its workflows section.
void openHubWorkflows(const ConfigStore &config);
void openHelp(const ConfigStore &config);
void openHelpArticle(const ConfigStore &config, const QString &category, const QString &slug);
void openCrossEntitySearch(const ConfigStore &config);
// The hub's settings page on its security section.
void openHubSecurity(const ConfigStore &config);
void openConfigFolder(const ConfigStore &config);
void openLogsFolder();
// A file manager window with the executable selected (org.freedesktop.FileManager1), else the
// folder holding it.
void revealAppInFileManager();

} // namespace HubLinkActions

} // namespace murmela
