#include "clipboard/ClipboardTimes.h"

#include <optional>

#include "base/Dates.h"

namespace murmela::ClipboardTimes {

namespace {

// The seconds since the epoch of "yyyy-MM-ddTHH:mm:ssZ" (a valid day and time of a year from 1 on),
// none for any other text.
std::optional<qint64> storedSeconds(QByteArrayView text)
{
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || text[19] != 'Z')
        return std::nullopt;
    bool digits = true;
    const auto field = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            digits = digits && text[i] >= '0' && text[i] <= '9';
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!digits || year < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    // Days since 1970-01-01 of the proleptic Gregorian calendar, counted from March.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const qint64 days = qint64(era) * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace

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
    if (const std::optional<qint64> seconds = storedSeconds(utf8))
        return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    return read(QString::fromUtf8(utf8));
}

} // namespace murmela::ClipboardTimes
