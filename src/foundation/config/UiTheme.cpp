/*
 * Turns text into a theme and answers what a theme picker asks: which translation keys to use and
 * which choice to mark as selected.
 */
#include "foundation/config/UiTheme.h"

#include <algorithm>

namespace murmela::UiThemes {

UiTheme normalize(const QString &text)
{
    const QString word = text.trimmed().toLower();
    // Has to come before fromRaw, which knows "slate" as a raw value and would return Slate. For
    // example, " Slate " becomes "slate" here and gives Medium.
    if (word == QLatin1String("slate"))
        return UiTheme::Medium;
    return fromRaw(word, UiTheme::Light);
}

QString l10nKey(UiTheme theme)
{
    return QStringLiteral("settings.appearance.preset.") + toRaw(theme);
}

QString l10nDescKey(UiTheme theme)
{
    return QStringLiteral("settings.appearance.presetDesc.") + toRaw(theme);
}

bool isAdvanced(UiTheme theme)
{
    return std::find(advancedThemes.begin(), advancedThemes.end(), theme) != advancedThemes.end();
}

bool isPrimarySelected(UiTheme choice, UiTheme stored)
{
    switch (choice) {
    case UiTheme::Light:
        return stored == UiTheme::Light;
    case UiTheme::Medium:
        // Slate is in neither picker array, so without this match a stored Slate would leave no
        // choice selected.
        return stored == UiTheme::Medium || stored == UiTheme::Slate;
    case UiTheme::Dark:
        return stored == UiTheme::Dark;
    default:
        return false;
    }
}

} // namespace murmela::UiThemes
