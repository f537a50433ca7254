/*
 * Appends ready blocks of items to a menu the caller supplies: dictation, sections, tools,
 * settings and the account. The login state, the notes hooks, the launch check mark and the
 * account texts are read while the items are added, so those parts show later changes only after
 * the menu is filled again. Section keys come from the SectionShortcutMap the caller passes, so
 * the caller decides which keys the items show.
 */
#include "app/menus/MenuBarCompactLayout.h"

#include <QAction>
#include <QMenu>
#include <QTextBoundaryFinder>
#include <QTimer>

#include "account/AuthStore.h"
#include "app/runtime/AccessibilityAlert.h"
#include "app/AppDelegate.h"
#include "app/compose/ComposeInstall.h"
#include "app/runtime/ShellRuntime.h"
#include "app/DelegateAction.h"
#include "app/links/HubLinkActions.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/menus/MenuBarIA.h"
#include "app/menus/SectionShortcutMap.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/UiText.h"
#include "foundation/LaunchAtLogin.h"

namespace murmela::MenuBarCompactLayout {

using uitext::t;

namespace {

// Both count user-perceived characters. The limit lies above the kept length, so a title is cut
// only when at least four characters go.
constexpr int kAccountTitleLimit = 27;
constexpr int kAccountTitleKept = 23;

// Positions of the user-perceived characters, so "é" or an emoji counts as one.
QList<qsizetype> graphemeStarts(const QString &text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Stops before the boundary at the end of the text, which starts no character, so the list has
    // one entry per character: "abc" gives 0, 1, 2. Empty text gives an empty list, and -1 from
    // the finder also ends the loop.
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.append(at);
    return starts;
}

} // namespace

void appendGroupHeader(QMenu &menu, QStringView key)
{
    QAction *header = MenuBarIA::disabledItem(menu, t(key).toUpper());
    // font() returns a copy, so the changes take effect only through setFont(). A 10 point font
    // becomes 8.5 points.
    QFont font = header->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    header->setFont(font);
}

void appendDictationItems(QMenu &menu, AppDelegate &app, bool includeGroupHeader)
{
    if (includeGroupHeader)
        appendGroupHeader(menu, u"menu.group.dictation");
    MenuBarIA::actionItem(menu, t(u"menu.dictate"),
        onApp(app, [](AppDelegate &delegate) { delegate.coordinator().startDictationFromHUD(); }));
    // Voice notes and the scratchpad need the notes store; where it did not open they say so.
    const ShellHooks &hooks = app.shellHooks();
    // Only whether the hook is set matters here; the command itself goes through the delegate. The
    // choice is made while the menu is filled, not when the item is chosen.
    if (hooks.handleNoteCaptureResult)
        MenuBarIA::actionItem(menu, t(u"menu.recordNote"),
            onApp(app, [](AppDelegate &delegate) { delegate.toggleNoteCaptureFromMenu(); }));
    else
        MenuBarIA::notesClosedItem(menu, t(u"menu.recordNote"));
    if (hooks.makeScratchpadContent)
        MenuBarIA::actionItem(
            menu, t(u"notes.scratchpadTitle"), onApp(app, [](AppDelegate &delegate) { delegate.toggleScratchpad(); }));
    else
        MenuBarIA::notesClosedItem(menu, t(u"notes.scratchpadTitle"));
    MenuBarDynamicMenus::appendVoiceDestinations(*MenuBarIA::submenu(menu, t(u"menu.voiceDestinations")), app);
}

void appendGroupedSections(QMenu &menu, const SectionShortcutMap &shortcuts)
{
    // Stands before the first header because it belongs to neither group.
    shortcuts.item(menu, NavigationSection::Main, t(u"menu.mainSettings"));
    appendGroupHeader(menu, u"menu.group.workspace");
    for (const NavigationSection section :
        {NavigationSection::Notes, NavigationSection::Mind, NavigationSection::Meetings})
        shortcuts.item(menu, section);
    appendGroupHeader(menu, u"menu.group.personal");
    for (const NavigationSection section :
        {NavigationSection::Insights, NavigationSection::Voice, NavigationSection::SelfSection})
        shortcuts.item(menu, section);
}

void appendToolsItems(QMenu &menu, AppDelegate &app, const SectionShortcutMap &shortcuts, bool includeGroupHeader)
{
    if (includeGroupHeader)
        appendGroupHeader(menu, u"menu.group.tools");
    shortcuts.item(menu, NavigationSection::Dictionary, t(u"app.dictionary"));
    shortcuts.item(menu, NavigationSection::Snippets, t(u"app.snippets"));
    MenuBarIA::navigateItem(menu, NavigationSection::Clipboard, t(u"menu.clipboard"));
    // History is opened through the delegate, not as a section, so its key has to be taken from
    // the map by hand.
    MenuBarIA::actionItem(menu, t(u"app.recentActivity"), onApp(app, [](AppDelegate &delegate) {
        delegate.showHistory();
    }))->setShortcut(shortcuts.recentActivityKey);
    shortcuts.item(menu, NavigationSection::Compose, t(u"menu.compose"));
    MenuBarIA::actionItem(menu, t(u"menu.composeFromSelection"),
        onApp(app, [](AppDelegate &delegate) { composeFromSelection(delegate); }));
    MenuBarIA::actionItem(menu, t(u"menu.composeFromClipboard"),
        onApp(app, [](AppDelegate &delegate) { composeFromClipboard(delegate); }));
    shortcuts.item(menu, NavigationSection::Graph, t(u"menu.graph"));
    MenuBarIA::actionItem(
        menu, t(u"menu.offlineModel"), onApp(app, [](AppDelegate &delegate) { delegate.showOfflineModel(); }));
    MenuBarDynamicMenus::appendWorkflows(*MenuBarIA::submenu(menu, t(u"menu.workflows")), app);
}

void appendSettingsItems(QMenu &menu, AppDelegate &app, const SectionShortcutMap &shortcuts)
{
    shortcuts.item(menu, NavigationSection::Settings, t(u"app.settings"));
    MenuBarIA::navigateItem(menu, NavigationSection::Hub, t(u"app.openHub"));
    menu.addSeparator();
    MenuBarDynamicMenus::appendEngine(*MenuBarIA::submenu(menu, t(u"menu.engineMode")), app);
    MenuBarDynamicMenus::appendHotkey(*MenuBarIA::submenu(menu, t(u"menu.hotkey")), app);
    MenuBarDynamicMenus::appendLanguage(*MenuBarIA::submenu(menu, t(u"menu.language")), app);
    // The separator is added inside the branch, so a signed-out menu does not get two in a row.
    if (app.authStore().isLoggedIn()) {
        menu.addSeparator();
        MenuBarDynamicMenus::appendSyncToggles(menu, app);
    }
    menu.addSeparator();
    MenuBarIA::checkItem(
        menu, t(u"menu.launchAtLogin"), UserDefaults::shared().boolValue(LaunchAtLogin::preferenceKey), [] {
            // Read again rather than captured: the preference may have changed since the menu was
            // filled, and the command must invert the current value. With false stored, it saves
            // true and then applies true.
            const bool wanted = !UserDefaults::shared().boolValue(LaunchAtLogin::preferenceKey);
            UserDefaults::shared().setValue(LaunchAtLogin::preferenceKey, wanted);
            LaunchAtLogin::apply(wanted);
        });
    MenuBarIA::actionItem(menu, t(u"menu.accessibilitySettings"), [] { openAccessibilitySettings(); });
    MenuBarIA::actionItem(menu, t(u"menu.openConfigFolder"),
        onApp(app, [](AppDelegate &delegate) { HubLinkActions::openConfigFolder(delegate.configStore()); }));
    MenuBarIA::actionItem(menu, t(u"menu.showInFinder"), [] { HubLinkActions::revealAppInFileManager(); });
    MenuBarDynamicMenus::appendDebug(*MenuBarIA::submenu(menu, t(u"menu.debug")), app);
}

// Signed in, the account gets a submenu under a shortened title, and appendAccountBody() repeats
// the title in full inside. Signed out, one sign-in item takes its place.
void appendAccountRoot(QMenu &menu, AppDelegate &app)
{
    if (app.authStore().isLoggedIn()) {
        appendAccountBody(*MenuBarIA::submenu(menu, accountRootTitle(app.accountMenuTitle())), app);
        return;
    }
    MenuBarIA::actionItem(menu, t(u"menu.signIn"), onApp(app, [](AppDelegate &delegate) { delegate.showLogin(); }));
}

void appendAccountBody(QMenu &menu, AppDelegate &app)
{
    const QString title = app.accountMenuTitle();
    const QString detail = app.accountMenuDetail();
    MenuBarIA::disabledItem(menu, title);
    // A detail equal to the title would show the same line twice.
    if (!detail.isEmpty() && detail != title)
        MenuBarIA::disabledItem(menu, detail);
    menu.addSeparator();
    MenuBarIA::actionItem(menu, t(u"menu.openHub"),
        onApp(app, [](AppDelegate &delegate) { HubLinkActions::openHub(delegate.configStore()); }));
    MenuBarIA::actionItem(menu, t(u"menu.notificationsCenter"),
        onApp(app, [](AppDelegate &delegate) { HubLinkActions::openNotificationsCenter(delegate.configStore()); }));
    MenuBarIA::actionItem(menu, t(u"menu.signOut"), onApp(app, [](AppDelegate &delegate) { delegate.signOut(); }));
}

QString accountRootTitle(const QString &accountMenuTitle)
{
    if (accountMenuTitle.isEmpty())
        return t(u"menu.account");
    const QList<qsizetype> starts = graphemeStarts(accountMenuTitle);
    if (starts.size() < kAccountTitleLimit)
        return accountMenuTitle;
    // The index kAccountTitleKept is the start of the first character dropped, and the early
    // return makes sure that it exists. A title of 26 characters stays whole; one of 27 keeps its
    // first 23 and gets "…", 24 in all. Cutting at a character start keeps a surrogate pair or a
    // combining accent together.
    return accountMenuTitle.left(starts.at(kAccountTitleKept)) + QStringLiteral("…");
}

} // namespace murmela::MenuBarCompactLayout
