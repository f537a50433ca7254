#pragma once

#include <optional>

#include <QString>
#include <QUrl>

#include "insights/records/InsightsSummary.h"

// What the share sheet sends out: the post text of a card, X's prefilled post, LinkedIn's share
// page for a link and the web hub's insights page (the link shared on LinkedIn). Pure functions.
namespace murmela::InsightsShareLinks {

enum class CardKind { Wpm, TotalWords, Streak, Fixes };

// The two web hubs the insights page may be on; the API base only chooses between them.
struct Hubs
{
    QString first = QStringLiteral("hub.murmela.app");
    QString second = QStringLiteral("hub.murmela.eu");
};

/// The card's post text in the UI language, with the percentile after a dash for the speed and
/// the suffix appended.
QString shareText(const InsightsSummary &summary, CardKind card);
/// `value` with the system locale's grouping (not the UI language's); plain digits as fallback.
QString formatNumber(qint64 value);
/// https://x.com/intent/tweet with the one query item "text"; none when it cannot be formed.
std::optional<QUrl> xComposeURL(const QString &text);
/// https://www.linkedin.com/sharing/share-offsite/ (slash kept) with the one item "url".
std::optional<QUrl> linkedInShareURL(const QString &pageURL);
/// The first hub's insights page when the trimmed base contains its parent domain, else the
/// second hub's.
QString hubInsightsURL(const QString &apiBase, const Hubs &hubs = {});

} // namespace murmela::InsightsShareLinks
