/*
 * Turns the seconds between two moments into a count of the largest unit that fits and puts it
 * into the translated text for that unit.
 */
#include "foundation/L10n/RelativeTimeText.h"

#include <algorithm>

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

QString relativeTimeText(const QDateTime &moment, const QDateTime &now, const RelativeTimeKeys &keys)
{
    struct Unit
    {
        qint64 seconds;
        QStringView key;
    };
    // Largest first; seconds take what is left.
    const Unit units[] = {{365 * 86400, keys.years}, {7 * 86400, keys.weeks}, {86400, keys.days}, {3600, keys.hours},
        {60, keys.minutes}, {1, keys.seconds}};
    const qint64 elapsed = std::max<qint64>(0, moment.secsTo(now));
    const Unit *unit = std::find_if(
        std::begin(units), std::end(units), [elapsed](const Unit &candidate) { return elapsed >= candidate.seconds; });
    // Only 0 elapsed seconds match no row, so the seconds row is used and the count is 0.
    if (unit == std::end(units))
        unit = std::end(units) - 1;
    const AppLanguageStore &language = AppLanguageStore::shared();
    // The division rounds down: 7199 seconds give 1 hour. With no row for months, 364 days give 52
    // weeks.
    return AppLanguageStore::fillPlaceholders(
        language.t(unit->key), {QLocale(toRaw(language.current())).toString(elapsed / unit->seconds)});
}

} // namespace murmela
