/*
 * Converts dates between QDateTime and two stored codings: fractional seconds counted from 2001
 * and ISO 8601 text in UTC. Text is read by two routes. storedSeconds() takes only the exact
 * 20-byte form and computes the epoch seconds without building a QDateTime, while fromIso8601()
 * tries that form first and leaves everything else to a regular expression.
 */
#include "base/Dates.h"

#include <cmath>

#include <QRegularExpression>

namespace murmela::Dates {

double toReferenceSeconds(const QDateTime &date)
{
    // 2001-01-01T00:00:01.500Z is 978307201500 ms since 1970, which gives 1.5 here.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochOffset);
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Rounded to the nearest millisecond, because the sum of doubles can land just below a whole
    // one and the cast to qint64 would then lose it.
    const double msecs = std::round((seconds + double(kReferenceEpochOffset)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
}

QString toIso8601(const QDateTime &date)
{
    // Milliseconds are cut off, not rounded: 12:00:00.999 is written as 12:00:00Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<qint64> storedSeconds(QByteArrayView text)
{
    // The length is tested first, which keeps this and the later fixed indexes within the text.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || text[19] != 'Z')
        return std::nullopt;
    const auto *c = reinterpret_cast<const uchar *>(text.data());
    // A byte outside '0'..'9' gives a digit above 9.
    const auto d = [c](int at) { return unsigned(c[at]) - unsigned('0'); };
    const bool digits = d(0) <= 9 && d(1) <= 9 && d(2) <= 9 && d(3) <= 9 && d(5) <= 9 && d(6) <= 9 && d(8) <= 9
        && d(9) <= 9 && d(11) <= 9 && d(12) <= 9 && d(14) <= 9 && d(15) <= 9 && d(17) <= 9 && d(18) <= 9;
    if (!digits)
        return std::nullopt;
    const int year = int(d(0) * 1000 + d(1) * 100 + d(2) * 10 + d(3));
    const int month = int(d(5) * 10 + d(6));
    const int day = int(d(8) * 10 + d(9));
    const int hour = int(d(11) * 10 + d(12));
    const int minute = int(d(14) * 10 + d(15));
    const int second = int(d(17) * 10 + d(18));
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Julian day 2440588 is 1970-01-01.
    const qint64 days = date.toJulianDay() - 2440588;
    // 1970-01-02T00:01:05Z is day 1, so 86400 + 0 + 60 + 5 = 86465.
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<QDateTime> fromIso8601(QStringView text)
{
    // The form the stores write, read without the regular expression: listings read one a row.
    if (text.size() == 20 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':'
        && text[16] == u':' && text[19] == u'Z') {
        // Cleared by field() on any character outside 0 to 9, so it means something only once both
        // the date and the time below have been built.
        bool digits = true;
        const auto field = [&](qsizetype from, qsizetype length) {
            int value = 0;
            for (qsizetype i = from; i < from + length; ++i) {
                const char16_t c = text[i].unicode();
                digits = digits && c >= u'0' && c <= u'9';
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        const QDate date(field(0, 4), field(5, 2), field(8, 2));
        const QTime time(field(11, 2), field(14, 2), field(17, 2));
        if (digits && date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:[.,](\d+))?(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto match = pattern.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int msec = 0;
    if (match.hasCaptured(7)) {
        // Padded and cut to three digits: "5" becomes 500 ms, and "123987" becomes 123 ms.
        const QString fraction = (match.captured(7) + QStringLiteral("000")).left(3);
        msec = fraction.toInt();
    }
    const QTime time(number(4), number(5), number(6), msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    const QStringView zone = match.capturedView(8);
    if (!zone.isEmpty() && zone != u"Z" && zone != u"z") {
        const int sign = zone.front() == QLatin1Char('-') ? -1 : 1;
        QString digits = zone.mid(1).toString();
        // Without the colon, "+05:30" and "+0530" both leave "0530", hence 19800 seconds; "-08"
        // has no minutes and gives -28800.
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    QDateTime result(date, time, Qt::UTC);
    // The text holds local time, which is UTC plus the offset, so the offset is subtracted:
    // 12:00+05:30 becomes 06:30 UTC.
    return result.addSecs(-offsetSeconds);
}

} // namespace murmela::Dates
