// Renders the tray menu, the section windows with their shell, bar and menu bar, the settings
// window's sections (the dictionary and snippets among them), the history window, the menus, the
// accessibility alert (first time and again), the dialogs shown where no settings program opens,
// the start-up notice and alerts, the dashboard, the question before a link records or sends and
// the scratchpad, as PNG:
// QT_QPA_PLATFORM=offscreen build/src/app/murmela_shell_screenshots docs/screens
#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/runtime/AccessibilityAlert.h"
#include "app/AppDelegate.h"
#include "foundation/config/ConfigStore.h"
#include "app/runtime/ShellRuntime.h"
#include "app/shell/AppShellView.h"
#include "app/shell/Dashboard.h"
#include "app/links/DeepLinkConfirmation.h"
#include "app/shell/MainWindowView.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/runtime/SettingsHelpDialog.h"
#include "settings/ui/SettingsWindowView.h"
#include "app/menus/MainMenuBuilder.h"
#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "app/menus/StatusMenuBuilder.h"
#include "app/shell/TopNavBar.h"
#include "base/UserDefaults.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/audio/PermissionsStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "account/APIHealth.h"
#include "account/AuthStore.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "support/FakeDesktopShortcuts.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "support/FakeService.h"
#include "support/FakeSpeechBackend.h"
#include "support/FakeTokens.h"
#include "startup/ui/StartupMigrationAlert.h"
#include "notes/database/NotesDatabase.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "storage/LocalDatabase.h"

using murmela::test::serveUntil;

namespace {

// Matches by translated title, so it follows whatever language the shared store is set to. The
// first item with that title decides: the answer is null when no title matches and also when the
// matching item has no submenu. Callers hand the result straight to saveMenu, which counts null as
// a failure.
QMenu *submenu(const QWidget &menu, QStringView key)
{
    const QString title = murmela::AppLanguageStore::shared().t(key);
    for (QAction *item : menu.actions()) {
        if (item->text() == title)
            return item->menu();
    }
    return nullptr;
}

// A null menu answers false instead of being drawn, so a lookup by submenu can be nested in the
// call without a check of its own.
bool saveMenu(QMenu *menu, const QString &folder, const QString &name)
{
    if (!menu)
        return false;
    // Nothing here pops the menu up, which is when Qt would normally size it, so it is given the
    // size its items ask for before it is drawn.
    menu->adjustSize();
    return murmela::test::saveScreenshot(*menu, folder, name);
}

// The window's shell, drawn without its fade.
QWidget *openWindow(murmela::AppDelegate &delegate, murmela::WindowSlot slot, QSize size)
{
    // open() is called for its window here; reduced motion and the size are applied afterwards,
    // which is why the window is hidden and shown again below.
    QWidget *window = delegate.windows().open(slot);
    if (auto *shell = window->findChild<murmela::AppShellView *>())
        shell->setReduceMotion(true);
    window->resize(size);
    // The pair gives the window a new show event after motion is reduced and the size is set. A
    // show that came earlier would have run with neither.
    window->hide();
    window->show();
    return window;
}

// Reads the dashboard's service line by the label's object name. The label is looked up on every
// call, so no pointer is kept across a rebuild of the view, and a missing label gives an empty
// string, which a waiting condition simply takes as "not yet".
QString apiLine(QWidget &window)
{
    const auto *label = window.findChild<QLabel *>(QStringLiteral("apiStatus"));
    return label ? label->text() : QString();
}

} // namespace

// The scenes run one after another in one process and share stores, settings and windows, so their
// order matters: a scene that changes a shared store for its picture puts it back before the next
// one. To add a scene, place it where the state it needs already holds, and undo what later
// pictures must not show.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const murmela::test::ScreenshotScheme scheme;
    QApplication::setApplicationDisplayName(QStringLiteral("Murmela"));
    // The argument comes in the system's own encoding, hence the conversion. Without one the
    // folder is relative to the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    // Creates missing parent folders too and accepts a folder that exists, so the program can be
    // run again over its own output.
    QDir().mkpath(folder);
    // Declared before the delegate so that it is in place when the delegate is built and is still
    // there when the delegate is destroyed: locals go in reverse order.
    murmela::test::TempHome home;
    // Neither of the delegate's launch methods is called in main. What the pictures need beyond a
    // plain delegate, such as the shell hooks, is set by hand below.
    murmela::AppDelegate delegate({});
    // The system theme, which follows the scheme the screenshots are drawn in: its card is selected.
    delegate.configStore().config().uiTheme = murmela::UiTheme::System;

    // Gathers the results with &=, which evaluates its right side even after a failure. One bad
    // picture therefore does not keep the later ones from being drawn, but it does decide the exit
    // code.
    bool ok = true;
    // Kept in a variable because the submenus drawn next are reached through it. Later scenes
    // build a menu of their own after changing the state, rather than using this one again.
    const auto menu = murmela::StatusMenuBuilder::build(delegate);
    ok &= saveMenu(menu.get(), folder, QStringLiteral("tray-menu"));
    ok &= saveMenu(submenu(*menu, u"menu.settings.title"), folder, QStringLiteral("tray-menu-settings"));
    ok &= saveMenu(submenu(*menu, u"menu.open.tools"), folder, QStringLiteral("tray-menu-tools"));

    // The voice slots as a fresh notes store seeds them.
    murmela::NotesDatabase notesDatabase;
    // The hook asks the database at each call instead of holding a list, so the slots are those
    // stored at the time a menu is built.
    delegate.shellHooks().voiceDestinations = [&notesDatabase] { return notesDatabase.voiceDestinations(); };
    // With the notes store open, voice notes have somewhere to go.
    delegate.shellHooks().handleNoteCaptureResult
        = [](const QString &, const QString &, std::function<void(bool)> stored) { stored(true); };
    // Built anew because the first menu was made before the two hooks were set.
    const auto withSlots = murmela::StatusMenuBuilder::build(delegate);
    QMenu *dictation = submenu(*withSlots, u"menu.dictation.title");
    // The check comes first because the next statement looks inside this submenu: with no
    // dictation menu both pictures count as failed and nothing is dereferenced.
    ok &= dictation && saveMenu(dictation, folder, QStringLiteral("tray-menu-dictation"));
    ok &= dictation
        && saveMenu(
            submenu(*dictation, u"menu.voiceDestinations"), folder, QStringLiteral("tray-menu-voice-destinations"));

    // The badge store is shared by the whole process. The count is set before the window opens and
    // goes back to 0 after it closes, so that later windows do not carry the badge.
    murmela::SelfCaptureOutboxBadgeStore::shared().setPendingCount(2);
    QWidget *notes = openWindow(delegate, murmela::WindowSlot::Notes, {960, 420});
    ok &= murmela::test::saveScreenshot(*notes, folder, QStringLiteral("shell-notes-window"));
    {
        // The Mind window's bar with its BETA badge: dark under either desktop scheme.
        QWidget mind;
        // The layout and the shell are made with the window as their parent, so Qt deletes them
        // with it at the end of this block.
        auto *column = new QVBoxLayout(&mind);
        column->setContentsMargins(0, 0, 0, 0);
        // The shell asks for a function that makes its content. A blank label is enough, since the
        // window is only 120 high and the picture is about the bar.
        column->addWidget(new murmela::AppShellView(
            murmela::NavigationSection::Mind, [] { return new QLabel(QStringLiteral(" ")); }, &mind));
        mind.resize(960, 120);
        mind.show();
        // This shell does not go through openWindow, so its motion is not reduced. Waiting with
        // the event loop running lets what the show started go on before the picture is taken.
        QTest::qWait(100);
        ok &= murmela::test::saveScreenshot(mind, folder, QStringLiteral("shell-mind-bar"));
    }
    // The bar belongs to the notes window, so its menus are all drawn before that window is
    // closed.
    QMenuBar *bar = murmela::MainMenuBuilder::installedBar(*notes);
    ok &= saveMenu(submenu(*bar, u"menu.navigate.title"), folder, QStringLiteral("main-menu-navigate"));
    QMenu *windowMenu = submenu(*bar, u"menu.window.title");
    // Qt sends this signal just before a menu pops up. The menu is drawn without popping up, so
    // the signal is sent by hand; otherwise anything filled in on it would be missing from the
    // picture.
    Q_EMIT windowMenu->aboutToShow();
    ok &= saveMenu(windowMenu, folder, QStringLiteral("main-menu-window"));
    ok &= saveMenu(submenu(*bar, u"menu.edit"), folder, QStringLiteral("main-menu-edit"));
    ok &= saveMenu(submenu(*bar, u"notes.title"), folder, QStringLiteral("main-menu-notes"));
    ok &= saveMenu(submenu(*bar, u"hud.a11y.shortcutsMenu"), folder, QStringLiteral("main-menu-hud"));
    ok &= saveMenu(notes->findChild<murmela::TopNavBar *>()->moreMenu(), folder, QStringLiteral("nav-more-menu"));

    // The same open window is drawn a second time, now with the rail collapsed. The preference is
    // shared, so it is set back right after the picture, before another window with a bar is
    // opened.
    murmela::NavRailPreferences::shared().setCollapsed(true);
    ok &= murmela::test::saveScreenshot(*notes, folder, QStringLiteral("shell-notes-icons-only"));
    murmela::NavRailPreferences::shared().setCollapsed(false);
    notes->close();
    murmela::SelfCaptureOutboxBadgeStore::shared().setPendingCount(0);

    // Set before the window is opened, so that its shell finds Settings as the active section.
    murmela::NavigationOrchestrator::shared().setActiveSection(murmela::NavigationSection::Settings);
    delegate.showSettings();
    QWidget *settings = openWindow(delegate, murmela::WindowSlot::Settings, {960, 600});
    ok &= murmela::test::saveScreenshot(*settings, folder, QStringLiteral("shell-settings-window"));
    // Each tab under its own name, signed in to a local service that answers the account's
    // security overview and preferences; the dictionary and snippets follow below as their
    // entries open them.
    {
        // The service lives only as long as this block. The configured address must therefore be
        // set back before the block ends, or later requests would go to a server that is gone.
        murmela::test::FakeService account;
        account.start();
        using murmela::test::FakeResponse;
        // A failing answer brings no profile, so the only address the account gets is the one
        // handed to completeSignIn below.
        account.addRoute("GET", QStringLiteral("/v1/auth/me"), FakeResponse::json(500, QJsonObject {}));
        account.addRoute("GET", QStringLiteral("/v1/auth/security-summary"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("score"), 80}, {QStringLiteral("max_score"), 100},
                    {QStringLiteral("level"), QStringLiteral("good")}}));
        QJsonArray devices;
        devices.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("1")},
            {QStringLiteral("platform"), QStringLiteral("linux")},
            {QStringLiteral("display_name"), QStringLiteral("Workstation")}, {QStringLiteral("current"), true}});
        // Has no "current" entry, unlike the first device, so the list shows both kinds of row:
        // the device in use and another one.
        devices.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("2")},
            {QStringLiteral("platform"), QStringLiteral("ios")},
            {QStringLiteral("display_name"), QStringLiteral("Phone")}});
        account.addRoute("GET", QStringLiteral("/v1/auth/devices"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("devices"), devices}}));
        account.addRoute("GET", QStringLiteral("/v1/sync/preferences"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("mind_scripts_lite"), QJsonObject {{QStringLiteral("enabled"), true}}}}));
        // Kept to be put back after the logout, when the signed-out tabs are drawn.
        const QString before = delegate.configStore().config().apiBaseURL;
        const QString base = account.baseUrl(QStringLiteral("/v1")).toString();
        // The configuration and the sign-in get the same base string, so the account's requests
        // and the stored session point at the same local service.
        delegate.configStore().config().apiBaseURL = base;
        murmela::test::runTask(delegate.authStore().completeSignIn(base, murmela::test::fakeAccessToken(3600),
            QStringLiteral("refresh"), QStringLiteral("anna@example.org"), QStringLiteral("screens")));
        // Signed in, the settings group carries the sync items, history sync checked.
        delegate.configStore().config().cloudHistorySync = true;
        // Built after the sign-in and the sync setting, since both change what the settings group
        // contains.
        const auto signedIn = murmela::StatusMenuBuilder::build(delegate);
        ok &= saveMenu(
            submenu(*signedIn, u"menu.settings.title"), folder, QStringLiteral("tray-menu-settings-signed-in"));
        delegate.showSettings();
        settings = openWindow(delegate, murmela::WindowSlot::Settings, {960, 640});
        // The search can find several views under the window; the last one is taken. Finding none
        // counts as a failure, and the loop below then skips every tab instead of using a null
        // view.
        const auto views = settings->findChildren<murmela::SettingsWindowView *>();
        murmela::SettingsWindowView *view = views.isEmpty() ? nullptr : views.last();
        ok &= view != nullptr;
        for (const murmela::SettingsTab tab : murmela::SettingsWindowView::allTabs()) {
            if (!view || tab == murmela::SettingsTab::Dictionary || tab == murmela::SettingsTab::Snippets)
                continue;
            view->select(tab);
            // The tab's loads answer from the local service.
            const QDeadlineTimer settled(400);
            // The tabs differ in what they load, so no condition is waited for: events are handled
            // in slices of at most 20 ms until 400 ms have passed, and the tab is then drawn
            // whether or not its answers have come.
            while (!settled.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ok &= murmela::test::saveScreenshot(*settings, folder, QStringLiteral("settings-") + toRaw(tab));
            // Further down the long tabs: the voice library's audio and the quiet hours.
            const QString further = tab == murmela::SettingsTab::Privacy
                ? murmela::uitext::t(u"settings.voice.retention")
                : tab == murmela::SettingsTab::Notifications ? murmela::uitext::t(u"settings.notifications.quietStart")
                                                             : QString();
            QWidget *target = nullptr;
            // The check for an empty title matters, because widgets without an accessible name
            // would match it. Visibility leaves out widgets on tabs not shown, and the check on
            // target keeps the first match although the loop runs on.
            for (QWidget *each : settings->findChildren<QWidget *>()) {
                if (!further.isEmpty() && !target && each->isVisible() && each->accessibleName() == further)
                    target = each;
            }
            QScrollArea *area = nullptr;
            // Climbs from the found widget to the nearest scroll area around it. With no target
            // the loop does not run and area stays null, which counts as a failure below only for
            // the two tabs that have a title to look for.
            for (QWidget *up = target; up && !area; up = up->parentWidget())
                area = qobject_cast<QScrollArea *>(up);
            if (!further.isEmpty()) {
                ok &= area != nullptr;
                if (area) {
                    // The margin of 160 keeps the widget away from the edge, so that what
                    // surrounds it is in the picture too. The events are then handled so the
                    // scrolled position is in place before drawing.
                    area->ensureWidgetVisible(target, 0, 160);
                    QCoreApplication::processEvents();
                    ok &= murmela::test::saveScreenshot(*settings, folder,
                        QStringLiteral("settings-") + toRaw(tab)
                            + (tab == murmela::SettingsTab::Privacy ? QStringLiteral("-voice")
                                                                    : QStringLiteral("-quiet-hours")));
                    // Back to the top, since the same window is used for the tabs and scenes that
                    // follow.
                    area->verticalScrollBar()->setValue(0);
                }
            }
        }
        // The Shortcuts tab on a desktop that binds no shortcuts (GNOME 43): each key says it does
        // nothing there and the health section says what works, with GNOME's own shortcut
        // offered and then made.
        if (view) {
            murmela::HotkeyHealthStore unbound;
            // From here on the shared health store is this local one. It must be taken out again
            // with nullptr before the local goes out of scope, as is done after the loop.
            murmela::HotkeyHealthStore::replaceShared(&unbound);
            unbound.setShortcutsUnavailable(true);
            // With the fake in place, add() below works on it and not on the shortcuts of the
            // desktop the program runs on.
            auto shortcuts = std::make_shared<murmela::test::FakeDesktopShortcuts>();
            murmela::DesktopShortcutOffer::shared().setShortcuts(shortcuts);
            // The order counts: the first pass draws the offer, the second makes the shortcut and
            // draws the result. Nothing in the loop takes the shortcut away again, so the passes
            // cannot be swapped.
            for (const bool made : {false, true}) {
                if (made)
                    murmela::DesktopShortcutOffer::shared().add();
                // Shortcuts is already selected when the second pass begins. Going by way of
                // General makes it a real change of tab, so the tab is entered again with the new
                // state.
                view->select(murmela::SettingsTab::General);
                view->select(murmela::SettingsTab::Shortcuts);
                for (const QDeadlineTimer settled(200); !settled.hasExpired();)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                const QString name = QStringLiteral("settings-shortcuts-")
                    + (made ? QStringLiteral("gnome-shortcut") : QStringLiteral("no-shortcuts"));
                ok &= murmela::test::saveScreenshot(*settings, folder, name);
                // The window can hold more than one health section, so only a visible one is used;
                // if several are visible, the last wins.
                const auto sections = settings->findChildren<murmela::HotkeyHealthSection *>();
                QWidget *health = nullptr;
                for (murmela::HotkeyHealthSection *each : sections)
                    if (each->isVisible())
                        health = each;
                QScrollArea *area = nullptr;
                for (QWidget *up = health; up && !area; up = up->parentWidget())
                    area = qobject_cast<QScrollArea *>(up);
                // Needed on both passes, unlike the scroll area of the tabs above: without a
                // visible section the climb starts from null, area stays null and the run counts
                // as failed.
                ok &= area != nullptr;
                if (area) {
                    area->ensureWidgetVisible(health, 0, 40);
                    QCoreApplication::processEvents();
                    ok &= murmela::test::saveScreenshot(*settings, folder, name + QStringLiteral("-health"));
                    area->verticalScrollBar()->setValue(0);
                }
            }
            murmela::DesktopShortcutOffer::shared().setShortcuts(nullptr);
            murmela::HotkeyHealthStore::replaceShared(nullptr);

            // The dictation key taken by another client (Plasma binds it to nobody): the tray and
            // the Shortcuts tab say it is unbound, and no line asks to hold it.
            murmela::HotkeyHealthStore taken;
            murmela::HotkeyHealthStore::replaceShared(&taken);
            // Taken from the configuration and not written out, so the name in the unapproved list
            // is the same one the tab and the tray use for the dictation key.
            const QString key = murmela::effectiveDictationHotkey(delegate.configStore().config()).displayName();
            taken.setCaptureAnswered(true);
            taken.setUnapprovedShortcuts({key});
            taken.setDictationKey(true, true, false);
            view->select(murmela::SettingsTab::General);
            view->select(murmela::SettingsTab::Shortcuts);
            for (const QDeadlineTimer settled(200); !settled.hasExpired();)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ok &= murmela::test::saveScreenshot(*settings, folder, QStringLiteral("settings-shortcuts-key-unbound"));
            // Built while the local store is still the shared one; after the reset below it would
            // show the key in its usual state.
            const auto takenMenu = murmela::StatusMenuBuilder::build(delegate);
            ok &= saveMenu(takenMenu.get(), folder, QStringLiteral("tray-menu-key-unbound"));
            murmela::HotkeyHealthStore::replaceShared(nullptr);
        }
        // A load the service refuses: the account's failure line.
        account.addRoute("GET", QStringLiteral("/v1/auth/security-summary"), FakeResponse::json(500, QJsonObject {}));
        delegate.showSettings(murmela::SettingsTab::Account);
        settings = openWindow(delegate, murmela::WindowSlot::Settings, {960, 640});
        for (const QDeadlineTimer settled(400); !settled.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ok &= murmela::test::saveScreenshot(*settings, folder, QStringLiteral("settings-account-load-failed"));
        // Comes while the address still points at the local service. With the old address back
        // first, anything the logout sends would go there instead.
        delegate.authStore().logout();
        QCoreApplication::processEvents();
        delegate.configStore().config().apiBaseURL = before;
        // Signed out, as a fresh start shows them.
        for (const murmela::SettingsTab tab : {murmela::SettingsTab::Privacy, murmela::SettingsTab::Account}) {
            delegate.showSettings(tab);
            settings = openWindow(delegate, murmela::WindowSlot::Settings, {960, 640});
            for (const QDeadlineTimer settled(200); !settled.hasExpired();)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The suffix keeps these pictures from overwriting those of the same two tabs drawn
            // while signed in.
            ok &= murmela::test::saveScreenshot(
                *settings, folder, QStringLiteral("settings-") + toRaw(tab) + QStringLiteral("-signed-out"));
        }
    }
    settings->close();

    // The dictionary and snippets tabs as the navigation opens them, and the history window,
    // over a few sample rows.
    {
        // The rows go in before the tabs and the history window are opened, so they are there to
        // be read on opening. One history row is local and one from the cloud, and one snippet has
        // a line break, so the lists show these cases.
        murmela::LocalDatabase &database = murmela::LocalDatabase::shared();
        database.addDictionary(QStringLiteral("murmel"), QStringLiteral("Murmela"));
        database.addDictionary(QStringLiteral("kubernetes"), QStringLiteral("Kubernetes"));
        database.addDictionary(QStringLiteral("post gress"), QStringLiteral("Postgres"));
        database.addSnippet(QStringLiteral("my address"), QStringLiteral("Hauptstraße 5, 10115 Berlin"));
        database.addSnippet(QStringLiteral("sign off"), QStringLiteral("Best regards,\nAnna"));
        database.insertHistory(QStringLiteral("local"), QStringLiteral("Mail"), QStringLiteral("raw"),
            QStringLiteral("Let's move the review to Thursday at ten."));
        database.insertHistory(QStringLiteral("cloud"), QStringLiteral("Editor"), QStringLiteral("raw"),
            QStringLiteral("The build is green again, thanks for the quick fix."));
    }
    const std::pair<murmela::NavigationSection, const char *> tabs[]
        = {{murmela::NavigationSection::Dictionary, "settings-dictionary"},
            {murmela::NavigationSection::Snippets, "settings-snippets"}};
    for (const auto &[section, name] : tabs) {
        // openSection chooses the tab. The openWindow call after it is there to fetch the window
        // of the Settings slot and give it the picture's size.
        delegate.openSection(section);
        QWidget *window = openWindow(delegate, murmela::WindowSlot::Settings, {960, 600});
        ok &= murmela::test::saveScreenshot(*window, folder, QString::fromLatin1(name));
        window->close();
    }
    delegate.showHistory();
    QWidget *history = delegate.windows().window(murmela::WindowSlot::History);
    // window() may answer null if showHistory opened nothing; that counts as a failure and is not
    // dereferenced.
    ok &= history && murmela::test::saveScreenshot(*history, folder, QStringLiteral("history-window"));
    if (history)
        history->close();

    // The dashboard as a fresh start shows it: signed out, permissions not yet seen, a local service.
    murmela::test::FakeService service;
    service.start();
    // The version is what the waits below look for: the service answers "1.4.0" and the
    // dashboard's line shows it as "v1.4.0". The service stays alive past the next block, whose
    // own view waits for the same text.
    service.addRoute("GET", QStringLiteral("/v1/health"),
        murmela::test::FakeResponse::json(200, QJsonObject {{QStringLiteral("version"), QStringLiteral("1.4.0")}}));
    delegate.configStore().config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
    murmela::LocalEngine engine(std::make_shared<murmela::test::FakeSpeechBackend>());
    murmela::ModelManager models(engine);
    // The shared pointer refers to a local, so it is cleared once the last dashboard picture is
    // taken. The manager in turn uses the engine, which is declared before it and so outlives it.
    murmela::ModelManager::setShared(&models);
    QWidget *dashboard = openWindow(delegate, murmela::WindowSlot::Main, {620, 1180});
    // Waits for the answer itself and not for a fixed time, so the picture does not show the line
    // before the service has been heard.
    serveUntil([dashboard] { return apiLine(*dashboard).contains(QLatin1String("v1.4.0")); });
    ok &= murmela::test::saveScreenshot(*dashboard, folder, QStringLiteral("dashboard"));
    dashboard->close();

    // Everything granted, the model ready, a test transcript in.
    {
        // A state of its own, whose two checks both answer true, takes the place of the real
        // permission checks. The delegate's dashboard window cannot be used for this, so a
        // separate view is built over this state below.
        murmela::MainWindowState state(
            delegate.configStore(), models, {[] { return true; }, [] { return true; }, [] {}, {}});
        // Run to its end before the view is made, so the view finds the model ready from the
        // start. The speech backend under it is a fake.
        murmela::test::runTask(models.downloadOfflineModel());
        murmela::MainWindowCallbacks callbacks = delegate.mainWindowCallbacks();
        murmela::MainWindowView view(delegate.authStore(), delegate.configStore(), models, state, callbacks);
        view.resize(620, 1000);
        view.show();
        serveUntil([&view] { return apiLine(view).contains(QLatin1String("v1.4.0")); });
        // The three calls follow the order of a real test recording, and the text given to the
        // last one is the transcript shown. No sound is recorded.
        state.testStarted();
        state.testStopped();
        state.testFinished(QStringLiteral("Let's meet on Thursday at ten and go over the draft together."));
        // The state has just changed and no event loop runs before the picture, so the view is
        // rebuilt by a direct call. The same holds after each change of the shortcut stores below.
        view.rebuildNow();
        ok &= murmela::test::saveScreenshot(view, folder, QStringLiteral("dashboard-ready"));

        // A desktop that binds no shortcuts (GNOME 43): no key named, the HUD and the command instead.
        murmela::HotkeyHealthStore unbound;
        murmela::HotkeyHealthStore::replaceShared(&unbound);
        unbound.setShortcutsUnavailable(true);
        // GNOME offers a shortcut of its own for the toggle.
        auto shortcuts = std::make_shared<murmela::test::FakeDesktopShortcuts>();
        murmela::DesktopShortcutOffer::shared().setShortcuts(shortcuts);
        view.rebuildNow();
        ok &= murmela::test::saveScreenshot(view, folder, QStringLiteral("dashboard-no-shortcuts"));
        murmela::DesktopShortcutOffer::shared().add();
        view.rebuildNow();
        ok &= murmela::test::saveScreenshot(view, folder, QStringLiteral("dashboard-gnome-shortcut"));
        // Both shared pointers are cleared inside the block, while the objects they refer to still
        // exist.
        murmela::DesktopShortcutOffer::shared().setShortcuts(nullptr);
        murmela::HotkeyHealthStore::replaceShared(nullptr);
    }
    murmela::ModelManager::setShared(nullptr);

    murmela::DeepLinkAction ask;
    ask.kind = murmela::DeepLinkAction::Kind::AskSelf;
    ask.text = QStringLiteral("Summarise my week and send it to my team.");
    // The call returns with the box still open, which is what allows it to be drawn. The answer
    // goes to a callback that does nothing, so closing the box carries out no link.
    QMessageBox *question = murmela::confirmDeepLink(ask, [](bool) {});
    ok &= murmela::test::saveScreenshot(*question, folder, QStringLiteral("deeplink-confirmation"));
    question->close();
    murmela::DeepLinkAction record;
    record.kind = murmela::DeepLinkAction::Kind::RecordVoiceNote;
    question = murmela::confirmDeepLink(record, [](bool) {});
    ok &= murmela::test::saveScreenshot(*question, folder, QStringLiteral("deeplink-confirmation-record"));
    question->close();
    // The text welcome: the video one would reach for the hub.
    murmela::UserDefaults::shared().setValue(QStringLiteral("murmela.onboarding.variant"), QStringLiteral("text"));
    delegate.showOnboarding();
    QWidget *welcome = delegate.windows().window(murmela::WindowSlot::Onboarding);
    ok &= murmela::test::saveScreenshot(*welcome, folder, QStringLiteral("onboarding-window"));
    welcome->close();

    // An answer of the service: a newer version, and this one below the minimum supported.
    murmela::test::FakeService releases;
    releases.addRoute("GET", QStringLiteral("/v1/client/releases"),
        murmela::test::FakeResponse::json(200,
            QJsonObject {{QStringLiteral("latest"), QStringLiteral("2.1.0")},
                {QStringLiteral("min_supported"), QStringLiteral("2.0.0")}}));
    ok &= releases.start();
    // Chosen against the answer above: 1.9.0 is below the minimum of 2.0.0, which leads to the
    // blocking alert, and below the latest, 2.1.0, which gives the tray its update entry. It has
    // to be set before the check compares them.
    QApplication::setApplicationVersion(QStringLiteral("1.9.0"));
    {
        murmela::AppUpdateChecker::Hooks hooks;
        // Links the check to the alert: the checker finds the version too old and calls this hook,
        // the delegate puts up its alert, and updateHardBlockAlert() below hands it over for the
        // picture. The other hooks stay empty.
        hooks.belowMinimum = [&delegate] { delegate.presentUpdateHardBlockIfNeeded(); };
        murmela::AppUpdateChecker::shared().setHooks(hooks);
    }
    const QString base = releases.baseUrl(QStringLiteral("/v1")).toString();
    // The launch's own check may still be asking the default service: a check started now would
    // join it and never ask the fake.
    auto &checker = murmela::AppUpdateChecker::shared();
    // Waits up to 30 seconds, and only if a check is under way. Running out of time marks the run
    // as failed, but the program still goes on with its own check and the remaining pictures.
    if (checker.isChecking() && !QTest::qWaitFor([&checker] { return !checker.isChecking(); }, 30000))
        ok = false;
    murmela::test::runTask(checker.check(base, true));
    // A null alert means the check did not lead to the block, for instance because the service
    // gave no usable answer, and counts as a failure.
    if (QMessageBox *blocked = delegate.updateHardBlockAlert()) {
        ok &= murmela::test::saveScreenshot(*blocked, folder, QStringLiteral("update-unsupported-alert"));
        blocked->close();
    } else {
        ok = false;
    }
    // Built after the check, whose result the tray menu shows.
    const auto updateMenu = murmela::StatusMenuBuilder::build(delegate);
    ok &= saveMenu(updateMenu.get(), folder, QStringLiteral("tray-menu-update-available"));
    // The scratchpad where notes cannot be stored yet: it says so.
    delegate.showScratchpad();
    ok &= murmela::test::saveScreenshot(*delegate.scratchpadPanel(), folder, QStringLiteral("scratchpad-no-notes"));
    delegate.scratchpadPanel()->hide();

    // Accessibility on before, then never: the alert's two texts.
    murmela::UserDefaults::shared().setValue(murmela::PermissionsStore::axEverGrantedKey, true);
    QMessageBox *alert = murmela::showAccessibilityRetoggleAlert();
    ok &= murmela::test::saveScreenshot(*alert, folder, QStringLiteral("accessibility-regrant-alert"));
    alert->close();
    // Removed and not set to false, so the second alert is made with the key absent, as on a first
    // start.
    murmela::UserDefaults::shared().remove(murmela::PermissionsStore::axEverGrantedKey);
    alert = murmela::showAccessibilityRetoggleAlert();
    ok &= murmela::test::saveScreenshot(*alert, folder, QStringLiteral("accessibility-first-time-alert"));
    alert->close();

    // What the welcome window's settings buttons show where no settings program is installed.
    using Topic = murmela::SettingsHelpDialog::Topic;
    murmela::SettingsHelpDialog *help = murmela::SettingsHelpDialog::present(Topic::Accessibility);
    ok &= murmela::test::saveScreenshot(*help, folder, QStringLiteral("settings-help-accessibility"));
    // Changes the dialog that is already open, so the same one is drawn twice: before and after
    // the command was copied.
    help->copyCommand();
    ok &= murmela::test::saveScreenshot(*help, folder, QStringLiteral("settings-help-accessibility-copied"));
    help = murmela::SettingsHelpDialog::present(Topic::Microphone);
    ok &= murmela::test::saveScreenshot(*help, folder, QStringLiteral("settings-help-microphone"));
    help->close();

    // The start-up's word on damaged settings and on a database it cannot use.
    murmela::ConfigMigration::LoadReport report;
    // Two reset fields and the name of a kept copy fill the notice's longer form. The second
    // report sets nothing but the restored flag, so each picture shows one case alone.
    report.resetFields = {QStringLiteral("engine_mode"), QStringLiteral("ui_theme")};
    report.keptCopy = QStringLiteral("config.json.unreadable");
    // The notice is made and drawn but never run as a dialog, so the program does not stop to wait
    // for an answer. The start-up alerts below are drawn the same way.
    ok &= murmela::test::saveScreenshot(
        *murmela::makeStartupNotice(report), folder, QStringLiteral("startup-notice-reset-fields"));
    murmela::ConfigMigration::LoadReport unreadable;
    unreadable.restoredFromBackup = true;
    ok &= murmela::test::saveScreenshot(
        *murmela::makeStartupNotice(unreadable), folder, QStringLiteral("startup-notice-from-backup"));
    using Failure = murmela::StartupMigration::Failure;
    ok &= murmela::test::saveScreenshot(*murmela::makeStartupMigrationAlert(Failure::sqliteInUse), folder,
        QStringLiteral("startup-alert-database-in-use"));
    ok &= murmela::test::saveScreenshot(*murmela::makeStartupMigrationAlert(Failure::sqliteNewerSchema), folder,
        QStringLiteral("startup-alert-database-newer"));
    // Zero only if every result gathered above was good, so a script can rely on the exit code.
    // Pictures written before or after a failure stay in the folder.
    return ok ? 0 : 1;
}
