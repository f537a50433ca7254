#pragma once

#include <QObject>
#include <QPointer>

#include "foundation/appearance/AppearancePalette.h"
#include "foundation/appearance/UiTexture.h"
#include "foundation/config/UiTheme.h"
#include "platform/SystemAppearance.h"

namespace murmela {

class ConfigStore;

// The current theme and its palette, kept in step with the desktop's light or dark mode. Views
// redraw on appearanceChanged(), which may come several times for one change. Posts no
// notification and sets no window appearance. Main thread.
class AppearanceStore final : public QObject
{
    Q_OBJECT

public:
    explicit AppearanceStore(QObject *parent = nullptr);

    static AppearanceStore &shared();

    UiTheme theme() const { return m_theme; }
    AppearancePalette palette() const { return m_palette; }
    // The background texture of the current theme in the current desktop mode.
    UiTexture texture() const { return UiTextures::resolve(m_theme, systemIsDark()); }
    // The desktop's dark mode; false without a source.
    bool systemIsDark() const;
    // Whether the theme in force draws dark: the dark theme, or the system theme on a dark desktop.
    bool isDark() const { return m_theme == UiTheme::Dark || (m_theme == UiTheme::System && systemIsDark()); }
    // The desktop's accent colour; none without a source or when the desktop has none.
    std::optional<QColor> systemAccentColor() const;

    // Where the desktop's light or dark mode comes from; the application installs it at start.
    // Not owned.
    void setSystemAppearance(SystemAppearance *source);

    ConfigStore *configStore() const { return m_configStore; }
    // Links the configuration store at launch (not owned) and adopts its theme.
    void attach(ConfigStore &store);
    // Forgets the configuration store before it is destroyed; the theme stays.
    void detach() { m_configStore = nullptr; }
    // Adopts a theme the user chose, without touching the configuration.
    void apply(UiTheme theme);
    // Re-reads the configuration's theme (kept without a store) and recomputes the palette.
    void reloadFromConfig();
    // A choice in a theme menu of window chrome: adopts it and, with a store attached, writes
    // it to the configuration.
    void chooseAndPersist(UiTheme theme);

Q_SIGNALS:
    void themeChanged(murmela::UiTheme theme);
    void paletteChanged(const murmela::AppearancePalette &palette);
    // Sent once more after every recomputation, so that views redraw with the new palette.
    void appearanceChanged();

private:
    void setTheme(UiTheme theme);
    void recompute();

    UiTheme m_theme = UiTheme::Light;
    AppearancePalette m_palette = AppearancePalette::resolve(UiTheme::Light, false);
    ConfigStore *m_configStore = nullptr;
    QPointer<SystemAppearance> m_system;
    QMetaObject::Connection m_systemConnection;
    QMetaObject::Connection m_accentConnection;
};

} // namespace murmela
