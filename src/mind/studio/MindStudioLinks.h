#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// Addresses on the account service's web hub that the studio opens in the browser, and the
// names and folder of slide exports.
namespace murmela {

namespace MindHubLinks {

// The configured hub base trimmed when it is not blank; else the API base with "://api." turned
// into "://hub.", every "/v1" (any case) removed and "/" trimmed from both ends.
QString hubBase(const std::optional<QString> &hubBase, const QString &apiBase);
// The hub's MCP help page ("/help/mind/mcp", or "/mind/mcp" after a base ending in "/help").
std::optional<QUrl> mcpHelp(const std::optional<QString> &hubBase, const QString &apiBase);
// The agents page of the hub's Mind settings.
std::optional<QUrl> agentsSettings(const std::optional<QString> &hubBase, const QString &apiBase);
// The notebook's page under "<base>/mind" with the query id=<notebook> and `flag`=1.
std::optional<QUrl> notebookPage(
    const std::optional<QString> &hubBase, const QString &apiBase, const QString &notebookID, const QString &flag);

} // namespace MindHubLinks

namespace MindSlideExport {

// "murmela-slides", "murmela-video" or "murmela-video-music", "-", the id's first 8 characters and
// the format's extension.
QString fileName(const QString &artifactID, const QString &format, bool music);
// The private exports folder ($XDG_CACHE_HOME/Murmela/exports), created 0700; empty on failure.
QString folder();

} // namespace MindSlideExport

} // namespace murmela
