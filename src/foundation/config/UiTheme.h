#pragma once

#include <array>

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// The theme the user chose. `Slate` is a valid stored value that looks like `Medium`; no picker
// offers it, and normalising stored text turns it into `Medium`.
enum class UiTheme { System, Light, Medium, Paper, Stone, Slate, Dark };
MURMELA_RAW_VALUES(UiTheme, {UiTheme::System, "system"}, {UiTheme::Light, "light"}, {UiTheme::Medium, "medium"},
    {UiTheme::Paper, "paper"}, {UiTheme::Stone, "stone"}, {UiTheme::Slate, "slate"}, {UiTheme::Dark, "dark"})

namespace UiThemes {

inline constexpr std::array<UiTheme, 3> primaryThemes {UiTheme::Light, UiTheme::Medium, UiTheme::Dark};
inline constexpr std::array<UiTheme, 3> advancedThemes {UiTheme::System, UiTheme::Paper, UiTheme::Stone};

// Any text to a theme, never failing: trimmed and lower-cased; "slate" gives medium, anything
// that is not a raw value gives light.
UiTheme normalize(const QString &text);

QString l10nKey(UiTheme theme);
QString l10nDescKey(UiTheme theme);
bool isAdvanced(UiTheme theme);
// Whether the primary choice `choice` shows as selected while `stored` is the stored theme.
bool isPrimarySelected(UiTheme choice, UiTheme stored);

} // namespace UiThemes

} // namespace murmela
