#pragma once

#include <optional>

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace murmela::ClipboardTimes {

// "yyyy-MM-ddTHH:mm:ssZ" in UTC: the one form the clipboard tables store, so that comparing and
// ordering the text compares and orders the times.
QString write(const QDateTime &date);
// An internet date-time; none for anything else.
std::optional<QDateTime> parse(QStringView text);
// A stored time; text that is no time reads as now.
QDateTime read(QStringView text);
// The same from the column's UTF-8 bytes: the stored form is read without a copy into a QString.
QDateTime read(QByteArrayView utf8);

} // namespace murmela::ClipboardTimes
