#pragma once

#include <functional>

#include <QColor>
#include <QList>

#include "foundation/appearance/AppearancePalette.h"

namespace murmela {

// What the theme menu of window chrome takes from the Mind workspace's look: the chrome's text
// surfaces (page, panel, inset) on which its label contrast is measured, and the inset colour of
// the reading style in force.
struct MindChromeColors
{
    QList<QColor> textSurfaces;
    QColor readingStyleInset;

    using Provider = std::function<MindChromeColors(const AppearancePalette &palette)>;

    // The Mind appearance installs its own; until then the colours follow the application palette.
    static void setProvider(Provider provider);
    static MindChromeColors current(const AppearancePalette &palette);
};

} // namespace murmela
