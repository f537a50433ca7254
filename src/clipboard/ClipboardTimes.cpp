#include "clipboard/ClipboardTimes.h"

#include <optional>

#include "base/Dates.h"

namespace murmela::ClipboardTimes {

QString write(const QDateTime &date)
{
    return Dates::toIso8601(date);
}

std::optional<QDateTime> parse(QStringView text)
{
    // Internet date-times only: a "T" and a zone.
    if (text.size() < 20 || (text[10] != u'T' && text[10] != u't'))
        return std::nullopt;
    const QChar last = text.back();
    if (last != u'Z' && last != u'z' && !text.mid(19).contains(u'+') && !text.mid(19).contains(u'-'))
        return std::nullopt;
    return Dates::fromIso8601(text);
}

QDateTime read(QStringView text)
{
    // The clock is read only for a text that does not parse: a listing reads one a row.
    std::optional<QDateTime> parsed = parse(text);
    return parsed ? *std::move(parsed) : QDateTime::currentDateTimeUtc();
}

QDateTime read(QByteArrayView utf8)
{
    // The stored form is read straight from the column's bytes, as a listing reads one a row.
    if (const std::optional<qint64> seconds = Dates::storedSeconds(utf8))
        return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    return read(QString::fromUtf8(utf8));
}

} // namespace murmela::ClipboardTimes
