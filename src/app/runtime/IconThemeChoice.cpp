/*
 * Sets the fallback icon theme and, where no theme but hicolor is named, makes it the main one.
 */
#include "app/runtime/IconThemeChoice.h"

#include <QFileInfo>
#include <QIcon>

namespace murmela {

void chooseIconTheme(const QString &fallback)
{
    QIcon::setFallbackThemeName(fallback);
    const QString named = QIcon::themeName();
    if (!named.isEmpty() && named != QLatin1String("hicolor"))
        return;
    // Without an index.theme in some search path the theme name stays unchanged.
    for (const QString &path : QIcon::themeSearchPaths()) {
        if (QFileInfo::exists(path + QLatin1Char('/') + fallback + QStringLiteral("/index.theme"))) {
            QIcon::setThemeName(fallback);
            return;
        }
    }
}

} // namespace murmela
