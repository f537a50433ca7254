#pragma once

#include <QColor>

#include "foundation/config/UiTheme.h"

namespace murmela {

// The chrome colours of a theme: page, panels, cards, insets, accent, text and borders.
struct AppearancePalette
{
    QColor page;
    QColor panelFill;
    QColor cardFill;
    QColor cardActiveFill;
    QColor insetFill;
    QColor accent; // the pickers draw the selected choice's border in it
    QColor accentSoft; // and the selected choice's background in this
    QColor bodyText;
    QColor mutedText;
    QColor panelBorder;
    QColor cardBorder;
    QColor cardActiveBorder;
    bool isClassic = false; // the tinted palettes: slate, paper and stone

    // The palette of `theme`; `isDark` (the desktop's dark mode) matters only for the system theme.
    static AppearancePalette resolve(UiTheme theme, bool isDark);
    // The dark form of `theme`, for windows dark in either scheme: a light theme (Light, Paper,
    // Stone) has none, and the dark palette stands in for it.
    static AppearancePalette darkForm(UiTheme theme);

    static AppearancePalette light();
    static AppearancePalette dark();
    static AppearancePalette slate();
    static AppearancePalette paper();
    static AppearancePalette stone();

    friend bool operator==(const AppearancePalette &, const AppearancePalette &) = default;
};

} // namespace murmela
