#include "app/menus/MenuBarStatusItem.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "app/menus/AppMenuState.h"
#include "base/MurmelaLog.h"
#include "foundation/ui/AccessiblePopupMenus.h"

namespace murmela {

namespace {

constexpr int kVisibilityCheckMs = 30000;
constexpr int kInstallCheckDelaysMs[] = {500, 2000, 5000};

} // namespace

QIcon MenuBarIcon::image(bool recording)
{
    QIcon icon(
        recording ? QStringLiteral(":/icons/murmela-tray-recording.svg") : QStringLiteral(":/icons/murmela-tray.svg"));
    // The plain glyph is symbolic: a theme that recolours symbolic icons may do so.
    icon.setIsMask(!recording);
    return icon;
}

MenuBarStatusItem::MenuBarStatusItem(QObject *parent)
    : QObject(parent)
{
    // A tray that draws no menu of its own pops this one up here: in the accessible tree it is one
    // of the application's, as its windows are.
    AccessiblePopupMenus::install();
    m_visibilityTimer.setInterval(kVisibilityCheckMs);
    connect(&m_visibilityTimer, &QTimer::timeout, this, &MenuBarStatusItem::ensureVisible);
}

MenuBarStatusItem::~MenuBarStatusItem()
{
    delete m_statusItem;
}

void MenuBarStatusItem::install(Host host)
{
    m_host = std::move(host);
    m_hostSet = true;
    if (!m_statusItem) {
        m_statusItem = new QSystemTrayIcon(this);
        connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && m_host.activate)
                m_host.activate();
        });
        MurmelaLog::info(QStringLiteral("Menu bar status item installed"));
    }
    if (!m_menu) {
        // One menu for the icon's life; its contents are built afresh whenever it opens. The
        // panel's D-Bus menu forwards the opening as the menu's aboutToShow.
        m_menu = std::make_unique<QMenu>();
        // What a screen reader calls the menu when it pops up here.
        m_menu->setWindowTitle(QStringLiteral("Murmela"));
        connect(m_menu.get(), &QMenu::aboutToShow, this, &MenuBarStatusItem::populateMenu);
        // A click on an item closes the menu; an item pressed by a screen reader closes it too.
        connect(m_menu.get(), &QMenu::triggered, m_menu.get(), &QMenu::close);
    }
    if (m_statusItem->contextMenu() != m_menu.get())
        m_statusItem->setContextMenu(m_menu.get());
    populateMenu();
    applyIcon();
    m_statusItem->show();
    scheduleVisibilityChecks();
}

void MenuBarStatusItem::populateMenu()
{
    ++m_populateCount;
    if (m_host.populateMenu)
        m_host.populateMenu(*m_menu);
}

void MenuBarStatusItem::applyIcon()
{
    if (!m_statusItem) {
        MurmelaLog::error(QStringLiteral("Menu bar applyIcon: button nil"));
        return;
    }
    const bool recording = m_host.menuState && m_host.menuState->isDictationActive();
    m_statusItem->setIcon(MenuBarIcon::image(recording));
    m_statusItem->setToolTip(m_host.tooltip ? m_host.tooltip() : QStringLiteral("Murmela"));
}

void MenuBarStatusItem::scheduleVisibilityChecks()
{
    // One repeating check at a time; each install adds its short checks.
    m_visibilityTimer.start();
    for (const int delay : kInstallCheckDelaysMs)
        QTimer::singleShot(delay, this, &MenuBarStatusItem::ensureVisible);
}

void MenuBarStatusItem::ensureVisible()
{
    if (!m_hostSet)
        return;
    if (m_statusItem) {
        if (!m_statusItem->isVisible())
            m_statusItem->show();
        applyIcon();
        return;
    }
    install(m_host);
}

void MenuBarStatusItem::refresh()
{
    if (!m_hostSet)
        return;
    install(m_host);
}

} // namespace murmela

#include "moc_MenuBarStatusItem.cpp"
