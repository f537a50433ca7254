#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace murmela {

// The channels of the add-sources sheet, in its order.
enum class MindAddSourcesChannel { Files, Websites, Drive, Paste, Discover };

// The archived copy of a web page that the snapshot service found; `cachedFile` is set once the
// copy is kept on this machine.
struct MindWebSnapshotResult
{
    QString pageURL;
    std::optional<QString> snapshotURL;
    std::optional<QString> archivedAt;
    std::optional<QString> cachedFile;
};
// Fetches the closest archived copy of a page; throws when the request fails.
using MindWebSnapshotFetch = std::function<QCoro::Task<MindWebSnapshotResult>(QUrl)>;

// The classifieds marketplace whose car listings the chat recognises.
inline constexpr const char *kMindMarketplaceHost = "www.avito.ru";
inline constexpr const char *kMindMarketplaceExampleListing = "https://www.avito.ru/moskva/avtomobili";

// The paste sheet's text for a marketplace listing: the first address of the marketplace,
// else the first address, else the example listing.
QString mindMarketplacePasteText(const QStringList &marketplaceURLs);

} // namespace murmela
