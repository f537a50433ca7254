/*
 * Matches day counts to the retention choices, picks an item's shown text and reads the stored
 * preferences. Both preferences pass one type check, and each reader supplies its own default when
 * that yields nothing.
 */
#include "storage/VoiceRecords.h"

#include <cmath>
#include <limits>

#include <QMetaType>
#include <QVariant>

#include "base/UserDefaults.h"

namespace murmela {

std::optional<VoiceAudioRetention> voiceAudioRetention(int days)
{
    for (const VoiceAudioRetention retention : kVoiceAudioRetentions) {
        if (int(retention) == days)
            return retention;
    }
    return std::nullopt;
}

QString VoiceItem::displayText() const
{
    const QString polished = polishedText.trimmed();
    return polished.isEmpty() ? rawText.trimmed() : polished;
}

namespace VoiceLibraryPreferences {

namespace {

// The stored value when it is a number of the reader's kind; texts never count.
std::optional<double> storedNumber(const char *key, bool integral)
{
    const QVariant value = UserDefaults::shared().value(QLatin1String(key));
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::Double:
    case QMetaType::Float:
        // A stored 7.0 is refused as a day count, which becomes 30, while an integer 5 passes as
        // 5.0 gigabytes.
        if (integral)
            return std::nullopt;
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace

int audioRetentionDays()
{
    return int(storedNumber(kAudioRetentionDaysKey, true).value_or(30));
}

double audioMaxGB()
{
    return storedNumber(kAudioMaxGBKey, false).value_or(2.0);
}

qint64 audioMaxBytes()
{
    const double bytes = audioMaxGB() * 1024.0 * 1024.0 * 1024.0;
    // NaN fails every comparison, so without its own test it would reach the cast below.
    if (std::isnan(bytes) || bytes <= 0)
        return 0;
    // The largest qint64 rounds up to 2^63 as a double, so equality is already out of range for
    // the cast.
    if (bytes >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(bytes);
}

} // namespace VoiceLibraryPreferences

} // namespace murmela
