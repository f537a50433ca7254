/*
 * Collects the keys in use, each with a name to show, and tells whether a candidate is taken.
 * captures() reads them from the config and the fixed bindings, menuEntries() from a menu's items,
 * and all() joins both, building the menus just for the reading. ownerOf() returns the first
 * match, so a capture's name wins over a menu title with the same keys. refusingHeldKeys() wraps
 * this as a validator for a recorder.
 */
#include "app/menus/ShortcutOwners.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/AppDelegate.h"
#include "app/capture/NotesHotkeyMonitor.h"
#include "app/menus/HudShortcutCommands.h"
#include "app/menus/MainMenuBuilder.h"
#include "app/menus/StatusMenuBuilder.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/AppConfig.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

// Walks the menu depth first and extends the path at each level: "Search" under "Notes" is
// recorded as "Notes › Search". The "&" is dropped because it only marks the mnemonic letter.
void collect(const QWidget &menu, const QString &path, QList<HeldKey> &into)
{
    for (QAction *item : menu.actions()) {
        const QString title = item->text().remove(QLatin1Char('&'));
        const QString here = path.isEmpty() ? title : path + QStringLiteral(" › ") + title;
        for (const QKeySequence &key : item->shortcuts()) {
            if (key.isEmpty())
                continue;
            // Only the first chord of a sequence counts. A chord that bindingForKey cannot express
            // as a tap binding is left out.
            const QKeyCombination combination = key[0];
            if (const auto binding = HotkeyRecorderView::bindingForKey(
                    int(combination.key()), combination.keyboardModifiers(), HotkeyTrigger::Tap))
                into.append({*binding, here});
        }
        if (item->menu())
            collect(*item->menu(), here, into);
    }
}

} // namespace

QList<HeldKey> ShortcutOwners::captures(const AppConfig &config)
{
    const auto t = [](QStringView key) { return AppLanguageStore::shared().t(key); };
    QList<HeldKey> held;
    // Unset bindings are replaced by their defaults throughout, so a default the user never
    // touched still counts as held.
    held.append({config.dictationHotkey.value_or(HotkeyBinding::fromLegacy(config.hotkey)),
        t(u"settings.shortcuts.dictation")});
    held.append({config.voiceNoteHotkey.value_or(AppConfig::defaultVoiceNoteHotkey()), t(u"hud.hover.voiceNote")});
    held.append({NotesHotkeyMonitor::fixedBinding(NotesHotkeyMonitor::kOpenNotesKeyCode), t(u"hud.hover.openNotes")});
    held.append({NotesHotkeyMonitor::fixedBinding(NotesHotkeyMonitor::kScratchpadKeyCode), t(u"hud.hover.scratchpad")});
    // Slots count from 1 but the key codes from 0: slot 8 reads kDigitKeyCodes[7].
    for (int slot = 1; slot <= 8; ++slot)
        held.append({NotesHotkeyMonitor::fixedBinding(NotesHotkeyMonitor::kDigitKeyCodes[slot - 1]),
            t(u"notes.voiceDestinations") + QLatin1Char(' ') + QString::number(slot)});
    // While hands-free is off its key is not listed, which leaves it free for another action.
    if (config.handsFreeEnabled)
        held.append(
            {config.handsFreeHotkey.value_or(AppConfig::defaultHandsFreeHotkey()), t(u"settings.shortcuts.handsFree")});
    held.append({config.pasteLastHotkey.value_or(AppConfig::defaultPasteLastHotkey()), t(u"hud.hover.pasteLast")});
    held.append({config.clipboardLibraryHotkey.value_or(AppConfig::defaultClipboardLibraryHotkey()),
        t(u"hud.hover.clipboard")});
    held.append({config.cancelHotkey.value_or(AppConfig::defaultCancelHotkey()), t(u"hud.hover.cancel")});
    for (const CustomTransform &transform : config.customTransforms.enabledItems()) {
        if (transform.shortcut)
            held.append({*transform.shortcut, transform.name});
    }
    return held;
}

QList<HeldKey> ShortcutOwners::menuEntries(const QWidget &menu)
{
    QList<HeldKey> held;
    collect(menu, {}, held);
    return held;
}

// Compares what is held down, not every field. For the FunctionKey kind the kind alone decides,
// and key code and modifiers are ignored. Otherwise the key codes must match, and so must the
// modifiers within the mask; a difference in any other modifier bit does not count.
bool ShortcutOwners::sameKeys(const HotkeyBinding &a, const HotkeyBinding &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == HotkeyHoldKind::FunctionKey)
        return true;
    constexpr quint64 kHeld = HotkeyModifier::FourModifiers | HotkeyModifier::Function;
    return a.keyCode == b.keyCode && (a.modifiers & kHeld) == (b.modifiers & kHeld);
}

std::optional<QString> ShortcutOwners::ownerOf(const QList<HeldKey> &held, const HotkeyBinding &candidate)
{
    for (const HeldKey &key : held) {
        if (sameKeys(key.binding, candidate))
            return key.action;
    }
    return std::nullopt;
}

QList<HeldKey> ShortcutOwners::all(AppDelegate &app)
{
    QList<HeldKey> held = captures(app.configStore().config());
    // Every window's menu bar: the main menu and the HUD's commands.
    const std::unique_ptr<QMenuBar> bar = MainMenuBuilder::build(app);
    // The HUD commands must be on the bar before it is read below, or their keys would be missing.
    HudShortcutCommands::append(*bar, app);
    held += menuEntries(*bar);
    // The status menu is a temporary that goes away after this statement; the entries stay valid
    // because they hold copies of binding and title.
    held += menuEntries(*StatusMenuBuilder::build(app));
    return held;
}

// The validator keeps a reference to `app`, which must outlive it. `current` may be empty or
// return nothing; then no key counts as the recorder's own.
HotkeyRecorderView::Validator ShortcutOwners::refusingHeldKeys(
    AppDelegate &app, std::function<std::optional<HotkeyBinding>()> current)
{
    return [&app, current = std::move(current)](const HotkeyBinding &candidate) -> std::optional<QString> {
        // Asked anew at each check, since the binding may have changed since the validator was
        // made.
        const std::optional<HotkeyBinding> own = current ? current() : std::nullopt;
        // Recording the same keys again is accepted at once, before any menu is built.
        if (own && sameKeys(*own, candidate))
            return std::nullopt;
        QList<HeldKey> held = all(app);
        if (own)
            held.removeIf([&own](const HeldKey &key) { return sameKeys(key.binding, *own); });
        // A returned text refuses the candidate and names the holder; nullopt accepts it.
        if (const auto owner = ownerOf(held, candidate))
            return AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"settings.shortcuts.heldBy"), {*owner});
        return std::nullopt;
    };
}

} // namespace murmela
