/*
 * Wraps the shared language store for the insights texts: keys are looked up at each call and
 * values are written in the locale derived from the current language, so results follow a language
 * change.
 */
#include "insights/InsightsTexts.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"

namespace murmela::InsightsTexts {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

QLocale uiLocale()
{
    // Turns a code such as "pt-BR" into "pt_BR", the language_territory form of QLocale names.
    QString code = toRaw(AppLanguageStore::shared().current());
    return QLocale(code.replace(QLatin1Char('-'), QLatin1Char('_')));
}

QString number(qint64 value)
{
    return uiLocale().toString(value);
}

QString filled(QStringView key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), arguments);
}

QString count(QStringView key, qint64 count)
{
    return uiCountText(key, count);
}

QString formatNumber(qint64 value)
{
    // Negated as an unsigned value, because the smallest qint64 has no positive counterpart.
    const QString digits = QString::number(value < 0 ? -quint64(value) : quint64(value));
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A space goes where a multiple of three digits is left: for 1234567 before index 1 (6
        // left) and index 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(' ');
        grouped += digits.at(i);
    }
    return value < 0 ? QLatin1Char('-') + grouped : grouped;
}

QString formatDuration(qint64 milliseconds)
{
    // Whole minutes, rounded down but at least 1: 20 s and 119 s both give 1, and 5400000 ms gives
    // 90, shown as 1 hour and 30 minutes.
    const qint64 minutes = milliseconds < 60000 ? 1 : milliseconds / 60000;
    if (minutes < 60)
        return count(u"insights.period.minutes", minutes);
    return filled(u"insights.period.hours", {number(minutes / 60), number(minutes % 60)});
}

} // namespace murmela::InsightsTexts
