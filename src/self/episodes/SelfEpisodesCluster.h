#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "self/records/SelfContextRecords.h"

namespace murmela {

// One day of episodes: `key` "yyyy-MM-dd" of the local day (or "unknown" for episodes without a
// readable time), its title fixed when grouped, the episodes newest first.
struct EpisodeDayCluster
{
    QString key;
    QString label;
    QList<SelfClient::Episode> items;
};

namespace SelfEpisodesCluster {

// An internet date-time exactly: "2025-03-05T10:00:00Z", with an optional fraction of a second
// and "Z" or a "+hh:mm" offset. A space for the "T", no zone or anything around it reads as none.
std::optional<QDateTime> parseInternetDateTime(QStringView text);

// The episodes by local day, newest day first, the ones without a time (trimmed text) last; the
// titles say today, yesterday or the day's medium date in the system's locale.
QList<EpisodeDayCluster> groupByDay(const QList<SelfClient::Episode> &episodes, const QDateTime &now);

} // namespace SelfEpisodesCluster

} // namespace murmela
