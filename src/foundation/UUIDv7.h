#pragma once

#include <QDateTime>
#include <QString>

namespace murmela::UUIDv7 {

// A version-7 UUID text (8-4-4-4-12 lower-case hexadecimal digits): the first 48 bits are `date`
// in Unix milliseconds, the other 74 free bits random, so later identifiers sort after earlier
// ones as bytes and as text. An identifier made in the same millisecond as the one before, or up to
// a second before it, continues from that one, so identifiers keep their order across threads. Safe from any thread.
// `date` is taken as at or after 1970 and within the 48-bit millisecond range.
QString generate(const QDateTime &date = QDateTime::currentDateTimeUtc());

} // namespace murmela::UUIDv7
