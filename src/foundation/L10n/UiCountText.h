#pragma once

#include <QString>

#include "foundation/config/AppLanguage.h"

namespace murmela {

// The plural forms the string tables write: a key's own text is the "other" form (Russian's
// "many"); "<key>.one" and "<key>.few" hold the others where a language has them.
enum class PluralForm { One, Few, Other };

/// The form `language` writes for `count` things.
PluralForm pluralForm(AppLanguage language, qint64 count);
/// The key whose text `language` uses for `count`: "<key>.one" or "<key>.few" where the form
/// calls for one, else `key` itself.
QString pluralKey(QStringView key, AppLanguage language, qint64 count);

// The text of `key` in the plural form for `count`, with its first "%d" (else "%@") taken by `count`, written
// with the digits and grouping of the current UI language (not the system's locale).
QString uiCountText(QStringView key, qint64 count);

} // namespace murmela
