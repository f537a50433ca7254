/*
 * Builds the browser addresses of the help, account and legal pages and of the welcome video. Help
 * and video links prefer a configured hub base and otherwise derive one from the API base; legal
 * links use the configured base or production. The fallbacks differ: help ends at the local
 * development origin, account and legal links at production, and the video may have no address at
 * all.
 */
#include "foundation/HubLinks.h"

#include <QStringList>

#include "base/Urls.h"

namespace murmela {

namespace {

const QString kVideoPath = QStringLiteral("/downloads/help/first-dictation.webm");

// A configured hub base, trimmed; empty when absent or blank.
QString configuredHub(const std::optional<QString> &hubBase)
{
    return hubBase ? hubBase->trimmed() : QString();
}

// Only absolute addresses with a host count: anything else could not be opened in a browser.
std::optional<QUrl> parsed(const QString &text)
{
    // A bare host name without a scheme is refused here, as it parses as a path and leaves scheme
    // and host empty.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool isLoopback(const QString &apiBase)
{
    // A plain text search, so scheme, port and path do not matter.
    return apiBase.contains(QLatin1String("localhost")) || apiBase.contains(QLatin1String("127.0.0.1"));
}

QString derivedFromApi(const QString &apiBase)
{
    QString text = apiBase;
    // A host starting with "api." becomes one starting with "hub.", and "/v1" is dropped. Text
    // with neither comes back unchanged.
    text.replace(QLatin1String("://api."), QLatin1String("://hub."));
    text.remove(QLatin1String("/v1"));
    return text;
}

void appendComponent(QUrl &url, const QString &component)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    // Encoding the component keeps it a single path step: a slash inside it becomes %2F, and "a b"
    // becomes "a%20b".
    path += QString::fromLatin1(QUrl::toPercentEncoding(component));
    // The path is already encoded; the default mode would encode its percent signs a second time.
    url.setPath(path, QUrl::TolerantMode);
}

QUrl legalURL(const std::optional<QString> &hubBase, const QString &uiLanguage, const QString &page)
{
    // "ru-RU" and "RU" give "ru", any other language "en". Unlike the help pages, English has its
    // own segment here.
    const QString segment
        = uiLanguage.toLower().startsWith(QLatin1String("ru")) ? QStringLiteral("ru") : QStringLiteral("en");
    const QString tail = u'/' + segment + page;
    // A configured base that is no valid origin gives the production page rather than nothing.
    return parsed(HubLegalLinks::origin(hubBase) + tail)
        .value_or(QUrl(QString::fromLatin1(HubLinks::kProductionOrigin) + tail));
}

} // namespace

QUrl HubHelpLinks::pageURL(
    const std::optional<QString> &hubBase, const QString &apiBase, const QString &languageCode, const QString &pieces)
{
    QUrl url = HubHelpLinks::resolveHubOrigin(hubBase, apiBase);
    // English pages have no language segment, so "help" follows the origin directly.
    if (languageCode != QLatin1String("en"))
        appendComponent(url, languageCode);
    for (const QString &piece : pieces.split(u'/', Qt::SkipEmptyParts))
        appendComponent(url, piece);
    return url;
}

QUrl HubHelpLinks::resolveHubOrigin(const std::optional<QString> &hubBase, const QString &apiBase)
{
    const QString hub = configuredHub(hubBase);
    if (!hub.isEmpty()) {
        // A configured base that does not parse is passed over, and the API base decides.
        if (auto url = parsed(hub))
            return *url;
    }
    const QUrl local(QString::fromLatin1(HubLinks::kLocalDevelopmentOrigin));
    if (isLoopback(apiBase))
        return local;
    return parsed(derivedFromApi(apiBase)).value_or(local);
}

QUrl HubHelpLinks::helpArticleURL(const std::optional<QString> &hubBase, const QString &apiBase,
    const QString &languageCode, const QString &category, const QString &slug)
{
    // pageURL splits the joined text at slashes again, so a slash within the category or slug
    // starts a new path step.
    return HubHelpLinks::pageURL(hubBase, apiBase, languageCode, QStringLiteral("help/") + category + u'/' + slug);
}

QUrl HubHelpLinks::helpHomeURL(
    const std::optional<QString> &hubBase, const QString &apiBase, const QString &languageCode)
{
    return HubHelpLinks::pageURL(hubBase, apiBase, languageCode, QStringLiteral("help"));
}

QUrl HubAccountLinks::hubOrigin(const QString &hubBase)
{
    if (isLoopback(hubBase))
        return QUrl(QString::fromLatin1(HubLinks::kLocalDevelopmentOrigin));
    // The base goes through the same rewriting as an API address, so either kind can be passed in.
    return parsed(derivedFromApi(hubBase)).value_or(QUrl(QString::fromLatin1(HubLinks::kProductionOrigin)));
}

QUrl HubAccountLinks::securitySettingsURL(const QString &hubBase, const QString &languageCode)
{
    QUrl url = hubOrigin(hubBase);
    if (languageCode != QLatin1String("en"))
        appendComponent(url, languageCode);
    appendComponent(url, QStringLiteral("settings"));
    url.setQuery(QStringLiteral("section=security"));
    return url;
}

QString HubLegalLinks::origin(const std::optional<QString> &hubBase)
{
    const QString hub = configuredHub(hubBase);
    // legalURL adds a tail that starts with a slash, so the base must not end in one.
    return hub.isEmpty() ? QString::fromLatin1(HubLinks::kProductionOrigin) : Urls::trimmedSlashes(hub);
}

QUrl HubLegalLinks::privacyPolicy(const std::optional<QString> &hubBase, const QString &uiLanguage)
{
    return legalURL(hubBase, uiLanguage, QStringLiteral("/privacy"));
}

QUrl HubLegalLinks::termsOfService(const std::optional<QString> &hubBase, const QString &uiLanguage)
{
    // The terms are a section of the privacy page. The "#" works as a fragment because legalURL
    // parses the whole text; appendComponent would encode it.
    return legalURL(hubBase, uiLanguage, QStringLiteral("/privacy#terms"));
}

QUrl HubLegalLinks::trustCenter(const std::optional<QString> &hubBase, const QString &uiLanguage)
{
    return legalURL(hubBase, uiLanguage, QStringLiteral("/trust"));
}

std::optional<QUrl> HelpMediaURL::welcomeVideo(const std::optional<QString> &hubBase, const QString &apiBase)
{
    const QString hub = configuredHub(hubBase);
    // A configured base that does not parse gives no video; unlike resolveHubOrigin, this does not
    // go on to the API base.
    if (!hub.isEmpty())
        return parsed(Urls::trimmedSlashes(hub) + kVideoPath);
    if (isLoopback(apiBase))
        return QUrl(QString::fromLatin1(HubLinks::kLocalDevelopmentOrigin) + kVideoPath);
    return parsed(Urls::trimmedSlashes(derivedFromApi(apiBase)) + kVideoPath);
}

} // namespace murmela
