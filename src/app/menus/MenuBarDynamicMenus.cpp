/*
 * Fills submenus with live items: the marks and titles come from the config store, the shell hooks
 * and the language store while a submenu is filled, and the commands run later through callbacks.
 * Most callbacks are wrapped by onApp and get the AppDelegate handed to them, so they capture only
 * small values such as a mode, a slot or an id. The radio submenus compare each offered value with
 * the current one to place the mark. Engine changes, from the radio items and the debug items
 * alike, go through one helper that stores, saves, rebuilds and then announces.
 */
#include "app/menus/MenuBarDynamicMenus.h"

#include <QMenu>

#include "app/AppDelegate.h"
#include "app/dictation/CaptureSettingsViews.h"
#include "app/DelegateAction.h"
#include "app/links/HubLinkActions.h"
#include "app/menus/MenuBarIA.h"
#include "app/runtime/ShellRuntime.h"
#include "app/voice/VoiceInstall.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/AppConfig.h"
#include "settings/ui/SettingsPage.h"
#include "base/NotificationCenter.h"

namespace murmela {

using uitext::t;

namespace {

// The order matters: the mode is stored before rebuildMenu(), so that appendEngine marks the new
// one when it next reads the config, and the notification goes out last, when the config already
// holds the change.
void setEngine(AppDelegate &app, EngineMode mode)
{
    app.configStore().config().engineMode = mode;
    app.configStore().persist();
    app.rebuildMenu();
    NotificationCenter::shared().post(QString::fromLatin1(SettingsPage::kChangedElsewhere));
}

} // namespace

// The older `hotkey` mode counts only while `dictationHotkey` is unset. With no binding set and
// the mode RightOption, the result is fromLegacy(RightOption); once a binding is set, the mode no
// longer matters.
HotkeyBinding effectiveDictationHotkey(const AppConfig &config)
{
    return config.dictationHotkey.value_or(HotkeyBinding::fromLegacy(config.hotkey));
}

QString engineLabel(EngineMode mode)
{
    switch (mode) {
    case EngineMode::Cloud:
        return t(u"engine.cloud");
    case EngineMode::Local:
        return t(u"engine.local");
    // Auto leaves the switch for the return below it, which also gives a value outside the
    // enumerators a label. Without a default case, a compiler that checks switches can point out a
    // new enumerator.
    case EngineMode::Auto:
        break;
    }
    return t(u"engine.auto");
}

// Gives three bindings, or four when the platform default is not among them. The check before the
// prepend keeps the default from being listed twice, which would give appendHotkey two entries
// equal to the current binding.
QList<HotkeyBinding> hotkeyPresets()
{
    QList<HotkeyBinding> presets {HotkeyBinding::fromLegacy(HotkeyMode::Fn),
        HotkeyBinding::fromLegacy(HotkeyMode::RightOption), HotkeyBinding::fromLegacy(HotkeyMode::ControlSpace)};
    // A Wayland desktop's default is none of the older three: offered first, to go back to.
    if (!presets.contains(AppConfig::defaultDictationHotkey()))
        presets.prepend(AppConfig::defaultDictationHotkey());
    return presets;
}

namespace MenuBarDynamicMenus {

void appendVoiceDestinations(QMenu &menu, AppDelegate &app)
{
    const auto &source = app.shellHooks().voiceDestinations;
    // Without a source the submenu simply stays empty.
    if (!source)
        return;
    // The destination hotkeys are Control+Option and the slot's digit.
    const QString chord = HotkeyBinding::modifierPrefix(HotkeyModifier::Control | HotkeyModifier::Option);
    for (const NoteVoiceDestination &destination : source()) {
        // The title is the label, then the chord and the digit in brackets: slot 3 labelled
        // "Ideas" reads "Ideas (", the modifier prefix, "3)". The callback keeps only the slot
        // number, since the destination is gone once the loop ends.
        MenuBarIA::actionItem(menu,
            destination.displayLabel() + QStringLiteral(" (") + chord + QString::number(destination.slot)
                + QLatin1Char(')'),
            onApp(app,
                [slot = destination.slot](AppDelegate &delegate) { delegate.startNoteCaptureToDestination(slot); }));
    }
}

void appendWorkflows(QMenu &menu, AppDelegate &app)
{
    const QList<VoiceWorkflow> workflows = enabledVoiceWorkflows();
    // Workflows are made on the hub: without one enabled, the item leads there.
    if (workflows.isEmpty()) {
        MenuBarIA::actionItem(menu, t(u"menu.workflowsEmpty"),
            onApp(app, [](AppDelegate &delegate) { HubLinkActions::openHubWorkflows(delegate.configStore()); }));
        // The hub item stands alone; there is nothing to list after it.
        return;
    }
    for (const VoiceWorkflow &workflow : workflows) {
        // Run after the click, by the id: renewing the menus meanwhile deletes the item.
        QAction *item
            = MenuBarIA::actionItem(menu, workflow.name, onApp(app, [id = workflow.id](AppDelegate &delegate) {
                  // runWorkflowMenu takes an action, so a temporary one carries the id in its
                  // data. It lives on the stack and is gone when this callback returns.
                  QAction carrier;
                  carrier.setData(id);
                  delegate.runWorkflowMenu(&carrier);
              }));
        // The visible item carries the same id, though its own callback works from the captured
        // copy.
        item->setData(workflow.id);
    }
}

void appendEngine(QMenu &menu, AppDelegate &app)
{
    const EngineMode current = app.configStore().config().engineMode;
    // The order here is the order in the menu. The keys are the ones engineLabel uses, so a new
    // engine needs an entry in both places.
    const std::pair<EngineMode, const char16_t *> engines[] = {
        {EngineMode::Auto, u"engine.auto"}, {EngineMode::Cloud, u"engine.cloud"}, {EngineMode::Local, u"engine.local"}};
    for (const auto &[mode, key] : engines) {
        // The init-capture `mode = mode` makes a plain copy; before C++20 a structured binding
        // cannot be captured by its bare name.
        MenuBarIA::radioItem(menu, t(key), mode == current,
            onApp(app, [mode = mode](AppDelegate &delegate) { setEngine(delegate, mode); }));
    }
}

void appendHotkey(QMenu &menu, AppDelegate &app)
{
    const HotkeyBinding current = effectiveDictationHotkey(app.configStore().config());
    const QList<HotkeyBinding> presets = hotkeyPresets();
    // A binding recorded by the user may match no preset, and then no radio item is marked. The
    // disabled line at the top shows it instead.
    if (!presets.contains(current))
        MenuBarIA::disabledItem(menu, current.displayName());
    for (const HotkeyBinding &preset : presets) {
        // The preset is captured by value, because the list ends with this function while the
        // callback runs after a later click.
        MenuBarIA::radioItem(menu, preset.displayName(), preset == current,
            onApp(app, [preset](AppDelegate &delegate) { applyDictationHotkey(delegate, preset); }));
    }
    menu.addSeparator();
    MenuBarIA::actionItem(
        menu, t(u"menu.customHotkey"), onApp(app, [](AppDelegate &delegate) { showCaptureSettings(delegate); }));
}

// Titles come from nativeName() and not from a text key. The mark follows the language store's
// current language, while a choice goes through the delegate.
void appendLanguage(QMenu &menu, AppDelegate &app)
{
    const AppLanguage current = AppLanguageStore::shared().current();
    for (const AppLanguage language : AppLanguageRawValues.all()) {
        MenuBarIA::radioItem(menu, nativeName(language), language == current,
            onApp(app, [language](AppDelegate &delegate) { delegate.setUILanguage(language); }));
    }
}

void appendSyncToggles(QMenu &menu, AppDelegate &app)
{
    // A pass already running takes this one as its queued follow-up.
    MenuBarIA::actionItem(menu, t(u"menu.syncNow"), onApp(app, [](AppDelegate &delegate) { delegate.syncNow(); }));
    const AppConfig &config = app.configStore().config();
    // Qt flips the item's mark itself on a click. The callback ignores that mark and negates the
    // stored setting, so a change made while the menu was open is still toggled from its real
    // value.
    MenuBarIA::checkItem(
        menu, t(u"menu.cloudHistorySync"), config.cloudHistorySync, onApp(app, [](AppDelegate &delegate) {
            delegate.setCloudHistorySync(!delegate.configStore().config().cloudHistorySync);
        }));
    // The state read when chosen, not when the menu was built.
    MenuBarIA::checkItem(menu, t(u"menu.cloudNotesSync"), config.notesStorage == NotesStorage::CloudSync,
        onApp(app, [](AppDelegate &delegate) {
            // Every storage mode other than CloudSync shows no mark, and choosing the item then
            // passes true; from CloudSync it passes false.
            delegate.setNotesCloudSync(delegate.configStore().config().notesStorage != NotesStorage::CloudSync);
        }));
}

void appendHelp(QMenu &menu, AppDelegate &app)
{
    MenuBarIA::actionItem(menu, t(u"menu.helpBrowseAll"),
        onApp(app, [](AppDelegate &delegate) { HubLinkActions::openHelp(delegate.configStore()); }));
    menu.addSeparator();
    // The callbacks keep the bare pointers after this array is gone. That holds because they point
    // to string literals, which live as long as the program; text built at run time would have to
    // be captured as a QString.
    const std::tuple<const char16_t *, const char *, const char *> articles[] = {
        {u"menu.helpFirstDictation", "start", "first-dictation"},
        {u"menu.helpFirstNotebook", "mind", "first-notebook"},
        {u"menu.helpSyncOutbox", "troubleshooting", "sync-outbox"},
    };
    for (const auto &[key, category, slug] : articles) {
        MenuBarIA::actionItem(menu, t(key), onApp(app, [category = category, slug = slug](AppDelegate &delegate) {
            HubLinkActions::openHelpArticle(
                delegate.configStore(), QString::fromLatin1(category), QString::fromLatin1(slug));
        }));
    }
}

// The logs item needs no delegate and so skips onApp. The two force items are plain actions
// without a mark, but they save and announce the mode just as the radio items do.
void appendDebug(QMenu &menu, AppDelegate &app)
{
    MenuBarIA::actionItem(menu, t(u"menu.openLogs"), [] { HubLinkActions::openLogsFolder(); });
    MenuBarIA::actionItem(
        menu, t(u"menu.resetOnboarding"), onApp(app, [](AppDelegate &delegate) { delegate.resetOnboarding(); }));
    MenuBarIA::actionItem(
        menu, t(u"menu.forceCloud"), onApp(app, [](AppDelegate &delegate) { setEngine(delegate, EngineMode::Cloud); }));
    MenuBarIA::actionItem(
        menu, t(u"menu.forceLocal"), onApp(app, [](AppDelegate &delegate) { setEngine(delegate, EngineMode::Local); }));
}

} // namespace MenuBarDynamicMenus

} // namespace murmela
