/*
 * Words the post for a shared dashboard card and builds the web links that go with it.
 * xComposeURL() and linkedInShareURL() both pass through withOneItem(), which encodes the one
 * query value, and hubInsightsURL() chooses between two hosts by looking at the API base. No state
 * is kept between calls.
 */
#include "insights/share/InsightsShareLinks.h"

#include <QLocale>
#include <QUrlQuery>

#include "base/Urls.h"
#include "insights/InsightsTexts.h"

namespace murmela::InsightsShareLinks {

namespace {

std::optional<QUrl> withOneItem(const QString &host, const QString &path, const QString &name, const QString &value)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    QUrlQuery query;
    // Encoded in full so that "+", "&" and "#" in the value stay part of it.
    query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // The query is already encoded and is taken as it stands: a value of "a&b" travels as "a%26b"
    // and does not start a second item.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

QString formatNumber(qint64 value)
{
    const QString text = QLocale::system().toString(value);
    return text.isEmpty() ? QString::number(value) : text;
}

QString shareText(const InsightsSummary &summary, CardKind card)
{
    using InsightsTexts::filled;
    QString text;
    switch (card) {
    case CardKind::Wpm:
        text = filled(u"insights.share.postWpm", {QString::number(summary.wpm)});
        // Without this test, an empty percentile would leave a dash with nothing after it.
        if (!summary.wpmPercentile.isEmpty())
            text += QStringLiteral(" \u2014 ") + summary.wpmPercentile;
        break;
    case CardKind::TotalWords:
        text = filled(u"insights.share.postWords", {formatNumber(summary.totalWords)});
        break;
    case CardKind::Streak:
        text = filled(u"insights.share.postStreak", {QString::number(summary.currentStreak)});
        break;
    case CardKind::Fixes:
        text = filled(u"insights.share.postFixes", {QString::number(summary.fixes.total())});
        break;
    }
    return text + QLatin1Char(' ') + InsightsTexts::t(u"insights.share.postSuffix");
}

std::optional<QUrl> xComposeURL(const QString &text)
{
    return withOneItem(QStringLiteral("x.com"), QStringLiteral("/intent/tweet"), QStringLiteral("text"), text);
}

std::optional<QUrl> linkedInShareURL(const QString &pageURL)
{
    return withOneItem(
        QStringLiteral("www.linkedin.com"), QStringLiteral("/sharing/share-offsite/"), QStringLiteral("url"), pageURL);
}

QString hubInsightsURL(const QString &apiBase, const Hubs &hubs)
{
    const QString trimmed = Urls::trimmedSlashes(apiBase);
    // The first label is cut off to get the parent domain: "a.b.c" gives "b.c", and a name without
    // a dot is used whole. An API base that contains the parent selects the first hub, any other
    // the second.
    const qsizetype dot = hubs.first.indexOf(QLatin1Char('.'));
    const QString parent = dot < 0 ? hubs.first : hubs.first.mid(dot + 1);
    const QString &host = trimmed.contains(parent) ? hubs.first : hubs.second;
    return QStringLiteral("https://") + host + QStringLiteral("/insights");
}

} // namespace murmela::InsightsShareLinks
