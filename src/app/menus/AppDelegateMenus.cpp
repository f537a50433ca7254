// The application delegate's menus: the tray's icon and status menu, the windows' menu bars and
// shells, and the setters the menus call.
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSession.h"
#include "app/shell/AppShellView.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/menus/MainMenuBuilder.h"
#include "app/account/SignInShell.h"
#include "app/menus/StatusMenuBuilder.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/LaunchAtLogin.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "self/briefs/SelfMenuGlance.h"

namespace murmela {

namespace {

// The section each slot's shell stands for; none for the windows without the shell.
std::optional<NavigationSection> shellSection(WindowSlot slot)
{
    switch (slot) {
    case WindowSlot::Main:
        return NavigationSection::Main;
    case WindowSlot::Notes:
        return NavigationSection::Notes;
    case WindowSlot::Mind:
        return NavigationSection::Mind;
    case WindowSlot::Meetings:
        return NavigationSection::Meetings;
    case WindowSlot::Insights:
        return NavigationSection::Insights;
    case WindowSlot::VoiceLibrary:
        return NavigationSection::Voice;
    case WindowSlot::Self:
        return NavigationSection::SelfSection;
    case WindowSlot::Clipboard:
        return NavigationSection::Clipboard;
    case WindowSlot::Compose:
        return NavigationSection::Compose;
    case WindowSlot::Graph:
        return NavigationSection::Graph;
    // Dictionary and Snippets have no slot of their own here and share the Settings window. With
    // Snippets active the shell stands for Snippets; with Notes active it stands for Settings.
    case WindowSlot::Settings: {
        const NavigationSection active = NavigationOrchestrator::shared().activeSection();
        return active == NavigationSection::Dictionary || active == NavigationSection::Snippets
            ? active
            : NavigationSection::Settings;
    }
    default:
        return std::nullopt;
    }
}

// Walked by renewMenuBars and bringAllWindowsToFront. A slot left out is passed over by both, and
// the order is the order in which visible windows are raised, Settings last.
constexpr WindowSlot kAllSlots[] = {WindowSlot::Login, WindowSlot::OfflineModel, WindowSlot::History,
    WindowSlot::VoiceLibrary, WindowSlot::Clipboard, WindowSlot::Insights, WindowSlot::Notes, WindowSlot::Mind,
    WindowSlot::Meetings, WindowSlot::Self, WindowSlot::Compose, WindowSlot::Graph, WindowSlot::Onboarding,
    WindowSlot::Main, WindowSlot::Settings};

// All counted from the same moment, not one after another: the tray item is checked 0.25, 1 and 3
// seconds after it is installed.
constexpr int kLaunchVisibilityChecksMs[] = {250, 1000, 3000};

} // namespace

// Sets up what a window gets as it is made: the shell around its content and, where the slot
// carries one, a menu bar. Call it before windows are created, since the signal does not reach
// back to those already there.
void AppDelegate::installShell()
{
    m_windows.setRootWrapper([](WindowSlot slot, QWidget *content) -> QWidget * {
        const auto section = shellSection(slot);
        if (!section)
            return content;
        // The shell takes a function that supplies its content; this one returns the widget that
        // was already made, so calling it again would give the same widget and not a fresh one.
        return new AppShellView(*section, [content] { return content; });
    });
    connect(&m_windows, &WindowSlots::windowCreated, this, [this](WindowSlot slot) {
        if (QWidget *window = m_windows.window(slot); window && carriesMenuBar(slot))
            installMainMenu(*window);
    });
}

bool AppDelegate::carriesMenuBar(WindowSlot slot)
{
    // The application's windows carry it; a small fixed window (sign-in, welcome, Recent
    // Activity) is a dialog on this desktop, and dialogs have none.
    return windowSpec(slot).resizable;
}

// Runs when a window is created and again on each renewal, so the builder meets windows that
// already have a menu bar.
void AppDelegate::installMainMenu(QWidget &window)
{
    MainMenuBuilder::install(window, *this);
}

// Only windows that exist are renewed. One created later gets its bar through the signal connected
// in installShell.
void AppDelegate::renewMenuBars()
{
    for (const WindowSlot slot : kAllSlots) {
        if (QWidget *window = m_windows.window(slot); window && carriesMenuBar(slot))
            installMainMenu(*window);
    }
}

void AppDelegate::showLogin()
{
    signInShell().showLogin();
}

void AppDelegate::showOfflineModel()
{
    m_windows.open(WindowSlot::OfflineModel);
}

// Hidden windows are skipped, so this does not open anything the user has closed.
void AppDelegate::bringAllWindowsToFront()
{
    for (const WindowSlot slot : kAllSlots) {
        if (m_windows.isVisible(slot))
            m_windows.raise(slot);
    }
}

void AppDelegate::installMenuBarStatusItem()
{
    m_statusItem.refresh();
    QPointer<AppDelegate> self(this);
    for (const int delay : kLaunchVisibilityChecksMs) {
        QTimer::singleShot(delay, this, [self] {
            if (self)
                self->m_statusItem.ensureVisible();
        });
    }
    // Without a tray the window is the only way in; closing it leaves the process running.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        MurmelaLog::info(QStringLiteral("Menu bar: no system tray; opening the main window"));
        presentMainWindow(false);
    }
}

QString AppDelegate::statusTooltip() const
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    // The session pointer may still be null; that reads as signed out. It is tested directly
    // because this method is const.
    if (m_accountSession && m_accountSession->authStore().isLoggedIn()) {
        const QString email = m_accountSession->authStore().email().value_or(language.t(u"menu.signedIn"));
        return language.t(u"menu.accountActive") + QStringLiteral(" — ") + email;
    }
    return QStringLiteral("Murmela — ") + language.t(u"menu.signInToAccount");
}

// Each call builds a new menu, which the caller owns.
std::unique_ptr<QMenu> AppDelegate::buildStatusMenu()
{
    return StatusMenuBuilder::build(*this);
}

// Prefers the email, then the display name, then the general "signed in" text. An empty string
// counts as missing, so the menu does not get a blank title from the account.
QString AppDelegate::accountMenuTitle()
{
    const AuthStore &auth = authStore();
    if (const auto email = auth.email(); email && !email->isEmpty())
        return *email;
    if (const auto name = auth.displayName(); name && !name->isEmpty())
        return *name;
    return AppLanguageStore::shared().t(u"menu.signedIn");
}

QString AppDelegate::accountMenuDetail()
{
    return authStore().isLoggedIn() ? AppLanguageStore::shared().t(u"menu.signedIn") : QString();
}

// Condenses the state the status menu depends on into one string, which bumpStatusMenuIfNeeded
// compares with the last one. Anything new the menu shows has to be added to these inputs, or a
// change of it alone will not renew the menu. The line break between the two glances keeps them
// apart: "a" in the first gives "a\n", in the second "\na".
QString AppDelegate::statusMenuSignature()
{
    StatusMenuInputs inputs;
    inputs.loggedIn = authStore().isLoggedIn();
    inputs.email = authStore().email().value_or(QString());
    inputs.accountDetail = accountMenuDetail();
    inputs.config = configStore().config();
    inputs.language = AppLanguageStore::shared().current();
    inputs.launchAtLogin = UserDefaults::shared().boolValue(LaunchAtLogin::preferenceKey);
    inputs.shouldPromptUpdate = AppUpdateChecker::shared().shouldPromptUpdate();
    inputs.latestVersion = AppUpdateChecker::shared().latestVersion();
    // Both Self glances: a change of either renews the menu.
    inputs.briefSummary = SelfMenuGlance::brief().snippet().value_or(QString()) + u'\n'
        + SelfMenuGlance::insight().snippet().value_or(QString());
    return StatusMenuSignature::statusMenuSignature(inputs);
}

// Does nothing when the signature equals the stored one, unless `force` is set. The new signature
// is stored in the forced case too, so the next unforced call compares against what was last
// shown.
void AppDelegate::bumpStatusMenuIfNeeded(bool force)
{
    const QString signature = statusMenuSignature();
    if (!force && signature == m_lastStatusMenuSignature)
        return;
    m_lastStatusMenuSignature = signature;
    m_menuState.bump();
    // The tray item is touched only on the delegate's own thread; from another thread the refresh
    // is queued there and happens after this call returns.
    if (QThread::currentThread() == thread())
        m_statusItem.refresh();
    else
        QMetaObject::invokeMethod(
            this, [this] { m_statusItem.refresh(); }, Qt::QueuedConnection);
}

void AppDelegate::rebuildMenu()
{
    // Widgets may be used on the GUI thread only, so a call from elsewhere queues the whole method
    // again and leaves. The queued run then passes this test.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { rebuildMenu(); }, Qt::QueuedConnection);
        return;
    }
    renewMenuBars();
    // Forced because the caller asked for a rebuild: the tray is refreshed even where the
    // signature has not changed.
    bumpStatusMenuIfNeeded(true);
}

void AppDelegate::signOut()
{
    // After the menu has closed.
    QTimer::singleShot(0, this, [this] {
        // Logout comes first, so that the menu bars and the signature are built from the
        // signed-out state.
        authStore().logout();
        rebuildMenu();
    });
}

void AppDelegate::updateOpenWindowTitles()
{
    m_windows.updateTitles();
}

} // namespace murmela
