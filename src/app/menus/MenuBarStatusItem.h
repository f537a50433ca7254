#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <QSystemTrayIcon>

namespace murmela {

class AppMenuState;

// The glyphs of the tray icon: a symbolic microphone, red while a dictation runs.
namespace MenuBarIcon {
QIcon image(bool recording);
} // namespace MenuBarIcon

// The one tray icon. It is checked again and again (30 s, plus short checks after each
// install), since a panel that restarts can drop it. Main thread only.
class MenuBarStatusItem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarStatusItem)

public:
    // What the item asks of the application: its menu state, the tooltip text, and the menu's
    // contents, filled in again each time the menu is about to show.
    struct Host
    {
        AppMenuState *menuState = nullptr;
        std::function<QString()> tooltip;
        std::function<void(QMenu &menu)> populateMenu;
        // A left click on the icon (the menu is the right click's).
        std::function<void()> activate;
    };

    explicit MenuBarStatusItem(QObject *parent = nullptr);
    ~MenuBarStatusItem() override;

    // Creates the icon if there is none, applies glyph and tooltip, shows it, restarts the checks.
    void install(Host host);
    // Shows the icon again, or creates a new one when it is gone.
    void ensureVisible();
    // Glyph and tooltip from the host's current state.
    void applyIcon();
    // Re-installs and re-applies the icon and fills the menu again after the dictation state or
    // the menu's inputs changed (a panel that never announces the opening still sees them).
    void refresh();
    // How often the menu was filled.
    int populateCount() const { return m_populateCount; }

    QSystemTrayIcon *trayIcon() const { return m_statusItem; }
    // The menu the icon currently offers.
    QMenu *menu() const { return m_menu.get(); }
    bool isInstalled() const { return m_hostSet; }

private:
    void scheduleVisibilityChecks();
    void populateMenu();

    Host m_host;
    bool m_hostSet = false;
    QPointer<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QMenu> m_menu;
    int m_populateCount = 0;
    QTimer m_visibilityTimer;
};

} // namespace murmela
