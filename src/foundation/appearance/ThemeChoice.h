#pragma once

#include "foundation/config/UiTheme.h"

namespace murmela::ThemeChoice {

// Whether a picker shows `choice` as selected while `current` is in force: an advanced choice
// when it is the current theme; a primary one when it stands for the current theme and that is
// not advanced (medium stands for slate too).
inline bool isShownSelected(UiTheme choice, UiTheme current)
{
    if (UiThemes::isAdvanced(choice))
        return choice == current;
    return UiThemes::isPrimarySelected(choice, current) && !UiThemes::isAdvanced(current);
}

} // namespace murmela::ThemeChoice
