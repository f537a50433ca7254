#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// Addresses on the web hub, the service's web site with the help articles, legal pages and the
// help video. Only the origin comes from the configuration; the paths are fixed here.
namespace murmela {

namespace HubLinks {
// The hub of a development API on the loopback host.
inline constexpr const char *kLocalDevelopmentOrigin = "http://localhost:3000";
// The production hub; the legal pages fall back to it.
inline constexpr const char *kProductionOrigin = "https://hub.murmela.app";
} // namespace HubLinks

namespace HubHelpLinks {

// The hub origin for help pages: the configured hub base when it is set and valid, the local
// hub for a loopback API, else the API base with "://api." turned into "://hub." and "/v1"
// removed. Always an address.
QUrl resolveHubOrigin(const std::optional<QString> &hubBase, const QString &apiBase);

// <origin>[/<language>]/help/<category>/<slug>; English adds no language component and empty
// pieces of the category and slug are dropped.
QUrl helpArticleURL(const std::optional<QString> &hubBase, const QString &apiBase, const QString &languageCode,
    const QString &category, const QString &slug);
// <origin>[/<language>]/<pieces split at "/", empty ones dropped>; English adds no language.
QUrl pageURL(
    const std::optional<QString> &hubBase, const QString &apiBase, const QString &languageCode, const QString &pieces);
// <origin>[/<language>]/help
QUrl helpHomeURL(const std::optional<QString> &hubBase, const QString &apiBase, const QString &languageCode);

} // namespace HubHelpLinks

namespace HubAccountLinks {

// The hub origin for `hubBase` (the configured hub address, or the API base when none is set):
// the local hub when it names the loopback host, else `hubBase` with "://api." turned into
// "://hub." and "/v1" removed, or the production hub when that does not parse.
QUrl hubOrigin(const QString &hubBase);
// <origin>[/<language>]/settings?section=security; English adds no language component.
QUrl securitySettingsURL(const QString &hubBase, const QString &languageCode);

} // namespace HubAccountLinks

namespace HubLegalLinks {

// The configured hub base without "/" at either end, else the production hub; the API base
// plays no part.
QString origin(const std::optional<QString> &hubBase);
// <origin>/<ru|en>/privacy, /privacy#terms and /trust: "ru" for Russian UI codes, else "en".
QUrl privacyPolicy(const std::optional<QString> &hubBase, const QString &uiLanguage);
QUrl termsOfService(const std::optional<QString> &hubBase, const QString &uiLanguage);
QUrl trustCenter(const std::optional<QString> &hubBase, const QString &uiLanguage);

} // namespace HubLegalLinks

namespace HelpMediaURL {

// The first-dictation help video on the hub; empty when its address does not parse.
std::optional<QUrl> welcomeVideo(const std::optional<QString> &hubBase, const QString &apiBase);

} // namespace HelpMediaURL

} // namespace murmela
