/*
 * Maps the retention choice to its day count and settings label key, and a received day count back
 * to a choice.
 */
#include "foundation/config/HistoryRetention.h"

namespace murmela {

int days(HistoryRetention retention)
{
    switch (retention) {
    case HistoryRetention::Days7:
        return 7;
    case HistoryRetention::Days30:
        return 30;
    case HistoryRetention::Days90:
        return 90;
    case HistoryRetention::Forever:
        return 0;
    }
    // Reached only by a value outside the four enumerators; 30 matches the default for unknown
    // counts below.
    return 30;
}

HistoryRetention historyRetentionFromRemote(std::optional<qint64> days)
{
    // An absent count is not the same as 0: none gives 30 days, while 0 is a real choice meaning
    // no limit.
    if (!days)
        return HistoryRetention::Days30;
    switch (*days) {
    case 0:
        return HistoryRetention::Forever;
    case 7:
        return HistoryRetention::Days7;
    case 90:
        return HistoryRetention::Days90;
    default:
        return HistoryRetention::Days30;
    }
}

QString labelKey(HistoryRetention retention)
{
    switch (retention) {
    case HistoryRetention::Days7:
        return QStringLiteral("settings.privacy.retention7");
    case HistoryRetention::Days30:
        return QStringLiteral("settings.privacy.retention30");
    case HistoryRetention::Days90:
        return QStringLiteral("settings.privacy.retention90");
    case HistoryRetention::Forever:
        return QStringLiteral("settings.privacy.retentionForever");
    }
    return {};
}

} // namespace murmela
