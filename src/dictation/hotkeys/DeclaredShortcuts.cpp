/*
 * Turns a hotkey binding into the pair of key events that begin and end its hold, one pair for
 * each kind of binding.
 */
#include "dictation/hotkeys/DeclaredShortcuts.h"

#include "platform/VirtualKeyCodes.h"

namespace murmela {

DeclaredShortcut declaredShortcutFor(const QString &id, const HotkeyBinding &binding)
{
    DeclaredShortcut shortcut;
    shortcut.id = id;
    shortcut.description = binding.displayName();
    switch (binding.kind) {
    case HotkeyHoldKind::FunctionKey:
        shortcut.press = {KeyEvent::Type::FlagsChanged, VirtualKeyCodes::Function, HotkeyModifier::Function, false};
        shortcut.release = {KeyEvent::Type::FlagsChanged, VirtualKeyCodes::Function, 0, false};
        break;
    case HotkeyHoldKind::ModifierOnly: {
        // The key's own flag joins the other modifiers of the binding, so the press stands for the
        // whole combination; the release below carries no flags at all.
        const quint64 held
            = HotkeyBinding::modifierGroupFlag(binding.keyCode) | (binding.modifiers & HotkeyModifier::FourModifiers);
        shortcut.press = {KeyEvent::Type::FlagsChanged, binding.keyCode, held, false};
        shortcut.release = {KeyEvent::Type::FlagsChanged, binding.keyCode, 0, false};
        break;
    }
    case HotkeyHoldKind::Chord: {
        // An ordinary key goes down and up while the modifiers stay held, so both events carry the
        // same flags.
        const quint64 held = binding.modifiers & HotkeyModifier::DeviceIndependentMask;
        shortcut.press = {KeyEvent::Type::KeyDown, binding.keyCode, held, false};
        shortcut.release = {KeyEvent::Type::KeyUp, binding.keyCode, held, false};
        break;
    }
    }
    return shortcut;
}

} // namespace murmela
