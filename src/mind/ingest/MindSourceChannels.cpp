/*
 * Chooses one listing address and wraps it in an HTML comment line ending with a line break.
 */
#include "mind/ingest/MindSourceChannels.h"

namespace murmela {

QString mindMarketplacePasteText(const QStringList &marketplaceURLs)
{
    QString chosen = QString::fromLatin1(kMindMarketplaceExampleListing);
    if (!marketplaceURLs.isEmpty()) {
        chosen = marketplaceURLs.first();
        for (const QString &url : marketplaceURLs) {
            // Matches the host anywhere in the address, case-sensitively; the first match wins.
            if (url.contains(QLatin1String(kMindMarketplaceHost))) {
                chosen = url;
                break;
            }
        }
    }
    return QStringLiteral("<!-- source-url: ") + chosen + QStringLiteral(" -->\n");
}

} // namespace murmela
