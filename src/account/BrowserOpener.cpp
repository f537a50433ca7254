/*
 * Passes web addresses to the opener last given to install(), kept in one function-local static;
 * until one is installed, open() returns false.
 */
#include "account/BrowserOpener.h"

#include "base/MurmelaLog.h"

namespace murmela::BrowserOpener {

namespace {

Open &installed()
{
    static Open opener;
    return opener;
}

} // namespace

void install(Open open)
{
    installed() = std::move(open);
}

bool open(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A missing host is refused as well, so a bare "https:" fails although its scheme passes.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        MurmelaLog::error(QStringLiteral("Browser: refused to open an address that is not http(s)"));
        return false;
    }
    if (!installed())
        return false;
    installed()(url);
    return true;
}

} // namespace murmela::BrowserOpener
