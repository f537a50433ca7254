#pragma once

#include <optional>

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;

namespace murmela {

class AppearanceStore;
struct AppearancePalette;

// One grid for the windows' margins and gaps: every one is a multiple of `unit`.
namespace Grid {
inline constexpr int unit = 4;
inline constexpr int small = unit; // inside a compound control (a slider and its value)
inline constexpr int spacing = 2 * unit; // between rows and between controls of a row
inline constexpr int margin = 3 * unit; // inside a group, and a layout's default margin
inline constexpr int page = 4 * unit; // inside a window or a settings page
inline constexpr int section = 6 * unit; // between the sections of a page
} // namespace Grid

enum class ColorScheme { Light, Dark };

// The application's one look: a style and a palette for every window, dialog and menu, in the
// theme the user chose (the system theme following the desktop's light or dark scheme), kept in
// step with both while the application runs. The palette's chrome comes from the theme's
// appearance palette; the accent is the desktop's, else the default accent of the views. Main
// thread; one at a time.
class ApplicationTheme final : public QObject
{
    Q_OBJECT

public:
    // Installs the style and the store's current scheme on the application and follows the store.
    explicit ApplicationTheme(AppearanceStore &store, QObject *parent = nullptr);
    ~ApplicationTheme() override;

    ColorScheme scheme() const { return m_scheme; }

    // The application palette of `scheme`; `desktopAccent` replaces the default accent.
    static QPalette palette(ColorScheme scheme, std::optional<QColor> desktopAccent = std::nullopt);
    // The application palette drawn from a theme's `chrome` in `scheme`.
    static QPalette palette(
        const AppearancePalette &chrome, ColorScheme scheme, std::optional<QColor> desktopAccent = std::nullopt);
    // The accent of the views when the desktop names none.
    static QColor defaultAccent();
    // A style sheet fixes the palette of its widget, and of the widgets inside it, when they are
    // polished: this polishes every styled widget of `root` (root included) again, so that they
    // take the palette they inherit now (one not polished yet takes it when it is). The theme does
    // it for every window after a new scheme; a window given a palette of its own calls it.
    static void refreshStyleSheets(QWidget *root);

Q_SIGNALS:
    // The application palette was replaced by that of `scheme`.
    void schemeApplied(murmela::ColorScheme scheme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    AppearanceStore &m_store;
    ColorScheme m_scheme = ColorScheme::Light;
    std::optional<QPalette> m_applied;
};

} // namespace murmela
