/*
 * Sorts episodes newest first and gathers them into one cluster per local calendar day. Times that
 * cannot be read do not lose their episode: it lands in a single "unknown" cluster after the dated
 * ones. Because the list is sorted before it is grouped, the order in which clusters are created
 * is already their final order.
 */
#include "self/episodes/SelfEpisodesCluster.h"

#include <algorithm>

#include <QLocale>
#include <QRegularExpression>

#include "base/Dates.h"
#include "foundation/L10n/UiText.h"
#include "notes/records/NotesDayGrouper.h"

namespace murmela::SelfEpisodesCluster {

std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    // The general reader also takes a space for the "T" and no zone; the internet form does not.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    // Checks the shape only: a month of 13 gets past the pattern and is left to
    // Dates::fromIso8601.
    if (!form.match(text.toString()).hasMatch())
        return std::nullopt;
    return Dates::fromIso8601(text);
}

QList<EpisodeDayCluster> groupByDay(const QList<SelfClient::Episode> &episodes, const QDateTime &now)
{
    if (episodes.isEmpty())
        return {};
    struct Timed
    {
        SelfClient::Episode episode;
        std::optional<QDateTime> time;
    };
    QList<Timed> sorted;
    for (const SelfClient::Episode &episode : episodes)
        sorted.append({episode, parseInternetDateTime(episode.occurred_at.trimmed())});
    // Dated episodes go before undated ones. Two undated ones compare as equal, and the stable
    // sort keeps them in the order given.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Timed &left, const Timed &right) {
        if (!right.time)
            return bool(left.time);
        return left.time && *left.time > *right.time;
    });
    const QDate today = now.toLocalTime().date();
    const QDate yesterday = today.addDays(-1);
    const QLocale locale = QLocale::system();
    QList<EpisodeDayCluster> clusters;
    for (const Timed &item : sorted) {
        QString key = QStringLiteral("unknown");
        QString label;
        if (item.time) {
            // The day is the user's, not the one written in the text: 23:30Z on 1 March belongs to
            // 2 March at UTC+2.
            const QDate day = item.time->toLocalTime().date();
            key = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
            label = day == today   ? uitext::t(u"self.episodes.clusterToday")
                : day == yesterday ? uitext::t(u"self.episodes.clusterYesterday")
                                   : NotesDayGrouper::mediumDate(day, locale);
        } else {
            label = uitext::t(u"self.episodes.clusterEarlier");
        }
        // Matched by key, as labels are localized text meant for display.
        auto found = std::find_if(
            clusters.begin(), clusters.end(), [&key](const EpisodeDayCluster &cluster) { return cluster.key == key; });
        if (found != clusters.end())
            found->items.append(item.episode);
        else
            clusters.append({key, label, {item.episode}});
    }
    return clusters;
}

} // namespace murmela::SelfEpisodesCluster
