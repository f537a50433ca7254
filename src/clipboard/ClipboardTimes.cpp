#include "clipboard/ClipboardTimes.h"

#include <algorithm>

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
    // The stored form is 20 ASCII characters: widened on the stack instead of copied into a
    // QString, as a listing reads one a row.
    constexpr qsizetype kStored = 20;
    if (utf8.size() == kStored && std::all_of(utf8.begin(), utf8.end(), [](char c) { return c > 0; })) {
        char16_t wide[kStored];
        std::copy(utf8.begin(), utf8.end(), wide);
        return read(QStringView(wide, kStored));
    }
    return read(QString::fromUtf8(utf8));
}

} // namespace murmela::ClipboardTimes
