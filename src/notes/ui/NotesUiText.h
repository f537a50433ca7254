#pragma once

#include <QLocale>
#include <QString>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

// A UI text of the notes' views in the current language.
inline QString notesUiText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The locale of the UI language, which every date, time and number of the notes' views is
// written in, as in the rest of the application (not the system's).
inline QLocale notesUiLocale()
{
    return QLocale(toRaw(AppLanguageStore::shared().current()));
}

// The UI language's short date with the year in full: "19/12/20" reads as the 20th of a month.
inline QString notesShortDateFormat()
{
    QString format = notesUiLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace murmela
