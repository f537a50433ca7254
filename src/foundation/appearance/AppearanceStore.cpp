/*
 * Keeps one theme and the palette resolved from it, and tells views when either may have changed.
 * Each change of theme, desktop source or colour scheme ends in recompute(), which stores the new
 * palette before it emits. A theme goes through setTheme() first, so themeChanged arrives while
 * palette() still holds the old colours.
 */
#include "foundation/appearance/AppearanceStore.h"

#include "foundation/config/ConfigStore.h"

namespace murmela {

AppearanceStore::AppearanceStore(QObject *parent)
    : QObject(parent)
{
    recompute();
}

AppearanceStore &AppearanceStore::shared()
{
    static AppearanceStore instance;
    return instance;
}

bool AppearanceStore::systemIsDark() const
{
    return m_system && m_system->prefersDark();
}

std::optional<QColor> AppearanceStore::systemAccentColor() const
{
    const std::optional<DesktopColor> accent = m_system ? m_system->accentColor() : std::nullopt;
    if (!accent)
        return std::nullopt;
    return QColor::fromRgbF(float(accent->red), float(accent->green), float(accent->blue));
}

void AppearanceStore::setSystemAppearance(SystemAppearance *source)
{
    // Dropped first, so that a replaced source can no longer trigger a recomputation here.
    disconnect(m_systemConnection);
    disconnect(m_accentConnection);
    m_system = source;
    if (source) {
        // Passed on without recomputing: the palette depends on the theme and the dark mode, not
        // on the accent.
        m_accentConnection
            = connect(source, &SystemAppearance::accentColorChanged, this, &AppearanceStore::appearanceChanged);
        // Only the system theme looks different, but every theme recomputes and announces.
        m_systemConnection = connect(source, &SystemAppearance::colorSchemeChanged, this, [this] { recompute(); });
    }
    recompute();
}

void AppearanceStore::attach(ConfigStore &store)
{
    m_configStore = &store;
    setTheme(store.config().uiTheme);
    recompute();
}

void AppearanceStore::apply(UiTheme theme)
{
    setTheme(theme);
    recompute();
}

void AppearanceStore::reloadFromConfig()
{
    // An unchanged theme is not assigned again, so themeChanged stays quiet here while the palette
    // signals are still sent.
    if (m_configStore && m_configStore->config().uiTheme != m_theme)
        setTheme(m_configStore->config().uiTheme);
    recompute();
}

void AppearanceStore::chooseAndPersist(UiTheme theme)
{
    setTheme(theme);
    if (m_configStore) {
        // Stored after themeChanged and before the palette signals.
        m_configStore->config().uiTheme = theme;
        m_configStore->persist();
    }
    recompute();
}

void AppearanceStore::setTheme(UiTheme theme)
{
    // Assigned even when equal: observers of the theme hear every assignment.
    m_theme = theme;
    Q_EMIT themeChanged(theme);
}

void AppearanceStore::recompute()
{
    m_palette = AppearancePalette::resolve(m_theme, systemIsDark());
    Q_EMIT paletteChanged(m_palette);
    Q_EMIT appearanceChanged();
}

} // namespace murmela

#include "moc_AppearanceStore.cpp"
