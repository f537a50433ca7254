#pragma once

#include <optional>

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// The two date codings of stored files and the wire.
namespace murmela::Dates {

// Seconds between 1970-01-01 and 2001-01-01, 00:00:00 UTC.
inline constexpr qint64 kReferenceEpochOffset = 978307200;

// Seconds since 2001-01-01 00:00:00 UTC, with fractions.
double toReferenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

// "yyyy-MM-ddTHH:mm:ssZ" in UTC, no fractional seconds.
QString toIso8601(const QDateTime &date);
// Accepts that form, with or without fractional seconds, "Z" or a numeric offset, a space in
// place of "T", and no zone at all (read as UTC). Empty for anything else.
std::optional<QDateTime> fromIso8601(QStringView text);
// The seconds since the epoch of exactly the form toIso8601 writes (a valid day and time of a year
// from 1 on), read from its UTF-8 bytes; none for any other text. Listings read one a row.
std::optional<qint64> storedSeconds(QByteArrayView text);

} // namespace murmela::Dates
