#pragma once

#include <optional>

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// How long the dictation history and the clipboard history keep their entries.
enum class HistoryRetention { Days7, Days30, Days90, Forever };
MURMELA_RAW_VALUES(HistoryRetention, {HistoryRetention::Days7, "days7"}, {HistoryRetention::Days30, "days30"},
    {HistoryRetention::Days90, "days90"}, {HistoryRetention::Forever, "forever"})

// The period in days; 0 means no limit.
int days(HistoryRetention retention);

// The retention for a day count received from the preference sync; unknown counts give 30 days.
HistoryRetention historyRetentionFromRemote(std::optional<qint64> days);

QString labelKey(HistoryRetention retention);

} // namespace murmela
