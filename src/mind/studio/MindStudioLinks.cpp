/*
 * Builds browser addresses on the web hub, and names and a folder for exported files. Each page
 * function takes its base from hubBase(), appends its own path and passes the text through
 * parsed(), so an unusable base ends as no value instead of a broken address. The export half
 * turns a service id into a file name and prepares a folder only the owner can open.
 */
#include "mind/studio/MindStudioLinks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>

namespace murmela {

namespace MindHubLinks {

namespace {

std::optional<QUrl> parsed(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Scheme and host are both required, since a relative text can be a valid QUrl too: an empty
    // base plus "/help/mind/mcp" is refused here.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString hubBase(const std::optional<QString> &configured, const QString &apiBase)
{
    if (configured) {
        // Blanks alone count as not configured and fall through to the API base; any other value
        // is used without the rewriting below.
        const QString trimmed = configured->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    QString base = apiBase;
    // A base ending in "://api.host/v1/" becomes "://hub.host/" after the two replacements and
    // "://hub.host" after the trimming, which comes last because removing "/v1" can leave a slash
    // at the end.
    base.replace(QStringLiteral("://api."), QStringLiteral("://hub."));
    static const QRegularExpression version(QStringLiteral("/v1"), QRegularExpression::CaseInsensitiveOption);
    base.remove(version);
    while (base.startsWith(u'/'))
        base.remove(0, 1);
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

std::optional<QUrl> mcpHelp(const std::optional<QString> &configured, const QString &apiBase)
{
    const QString base = hubBase(configured, apiBase);
    // A base already ending in "/help" gets the shorter path, so that "/help" does not appear
    // twice.
    return parsed(base
        + (base.endsWith(QStringLiteral("/help")) ? QStringLiteral("/mind/mcp") : QStringLiteral("/help/mind/mcp")));
}

std::optional<QUrl> agentsSettings(const std::optional<QString> &configured, const QString &apiBase)
{
    return parsed(hubBase(configured, apiBase) + QStringLiteral("/settings/mind/agents"));
}

std::optional<QUrl> notebookPage(
    const std::optional<QString> &configured, const QString &apiBase, const QString &notebookID, const QString &flag)
{
    QString base = hubBase(configured, apiBase);
    // Added only when missing, so a base that already names the Mind section does not get it
    // twice.
    if (!base.endsWith(QStringLiteral("/mind")))
        base += QStringLiteral("/mind");
    std::optional<QUrl> url = parsed(base);
    if (!url)
        return std::nullopt;
    QUrlQuery query;
    // Fully encoded so that "&", "=", "+" and spaces in an id stay inside its value.
    query.setQueryItems({{QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(notebookID))},
        {flag, QStringLiteral("1")}});
    // An id "a&b" arrives here as "a%26b"; asking for the encoded form keeps it so, and strict
    // mode makes the URL invalid if the query is malformed.
    url->setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url->isValid() ? url : std::nullopt;
}

} // namespace MindHubLinks

namespace MindSlideExport {

QString fileName(const QString &artifactID, const QString &format, bool music)
{
    // `music` matters for "mp4" only, and a format other than "pdf" or "mp4" gets the "pptx"
    // extension.
    const bool mp4 = format == u"mp4";
    const QString base = mp4 ? (music ? QStringLiteral("murmela-video-music") : QStringLiteral("murmela-video"))
                             : QStringLiteral("murmela-slides");
    const QString extension = format == u"pdf" ? QStringLiteral("pdf")
        : mp4                                  ? QStringLiteral("mp4")
                                               : QStringLiteral("pptx");
    // The id comes from the service: keep only what is safe in a file name.
    QString prefix = artifactID.left(8);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    // Replaced after the cut to 8 characters: "ab/12:cdef" is cut to "ab/12:cd" and becomes
    // "ab_12_cd", giving "murmela-slides-ab_12_cd.pdf" for a PDF.
    prefix.replace(unsafe, QStringLiteral("_"));
    return base + u'-' + prefix + u'.' + extension;
}

QString folder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // The XDG base directory rules say that a relative path is to be ignored, so it is treated
    // like an unset one.
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString dir = cache + QStringLiteral("/Murmela/exports");
    if (!QDir().mkpath(dir))
        return {};
    const auto privateDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Set at each call, because mkpath() also succeeds for a folder that already exists and leaves
    // its permissions alone. Only the last folder, "exports", is changed.
    if (!QFile::setPermissions(dir, privateDir))
        return {};
    return dir;
}

} // namespace MindSlideExport

} // namespace murmela
