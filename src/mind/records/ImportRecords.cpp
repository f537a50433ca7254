/*
 * Forms a transcript segment's list key from its start time and opening text.
 */
#include "mind/records/ImportRecords.h"

#include <QLocale>

namespace murmela::MindClient {

QString YouTubeSegment::identity() const
{
    QString start = QString::number(start_sec, 'g', QLocale::FloatingPointShortest);
    // 3 becomes "3.0"; 75.5 and 1e+20 already carry a mark and stay unchanged.
    const bool plainWhole = !start.contains(QLatin1Char('.')) && !start.contains(QLatin1Char('e'))
        && !start.contains(QLatin1String("inf")) && !start.contains(QLatin1String("nan"));
    if (plainWhole)
        start += QLatin1String(".0");
    return start + QLatin1Char('-') + text.left(8);
}

} // namespace murmela::MindClient
