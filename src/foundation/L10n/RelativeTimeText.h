#pragma once

#include <QDateTime>
#include <QString>

namespace murmela {

// The string table keys of one "… ago" family, each a text with one "%@" for the count.
struct RelativeTimeKeys
{
    QStringView seconds;
    QStringView minutes;
    QStringView hours;
    QStringView days;
    QStringView weeks;
    QStringView years;
};

// How long ago `moment` was, in the largest whole unit, in the current UI language with the count
// in its locale. A moment ahead of `now` counts as 0 seconds ago.
QString relativeTimeText(const QDateTime &moment, const QDateTime &now, const RelativeTimeKeys &keys);

} // namespace murmela
