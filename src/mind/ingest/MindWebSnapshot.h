#pragma once

#include <optional>

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "mind/ingest/MindSourceChannels.h"

namespace murmela {

// The archived copy of a web page, kept on this machine: the archive's availability service names
// its closest copy, the copy's page is downloaded once and every later request for the same address
// is answered from the cache folder without a request.
namespace MindWebSnapshot {

// The archive asked when the setting (a user default) names none.
inline constexpr const char *kDefaultArchive = "https://archive.org";
inline constexpr const char *kArchiveSetting = "murmela.mind.webArchiveURL";

struct Options
{
    // The availability service's origin ("https://archive.org"); "/wayback/available" is appended.
    QString archiveBase = QString::fromLatin1(kDefaultArchive);
    // The cache folder, created when needed; holds "index.json" and one page file per address.
    QString cacheFolder;
};

// ~/.murmela/mind-web-snapshots
QString defaultCacheFolder();
// The page file's name: the address's UTF-8 in Base64 with "/" as "_", then ".html".
QString pageFileName(const QString &pageURL);

// The stored copy of `pageURL`, or a fresh look-up. Only a copy that answered 2xx is stored, and
// only from an http or https address; a copy named elsewhere (file:, data:, ...) or answering an
// error page is reported, not kept. Throws UrlError badURL when no request address can be formed,
// badServerResponse for an availability answer that is not 2xx, the transport's error, a decoding
// error of the answer or a failed write.
QCoro::Task<MindWebSnapshotResult> fetch(QUrl pageURL, Options options);

} // namespace MindWebSnapshot

} // namespace murmela
