#pragma once

#include <optional>
#include <tuple>

#include <QHashFunctions>
#include <QString>

#include "base/JsonCodec.h"
#include "base/RawValues.h"
#include "platform/KeyEvent.h"

namespace murmela {

// What sort of key combination a binding is.
enum class HotkeyHoldKind { FunctionKey, ModifierOnly, Chord };
MURMELA_RAW_VALUES(HotkeyHoldKind, {HotkeyHoldKind::FunctionKey, "functionKey"},
    {HotkeyHoldKind::ModifierOnly, "modifierOnly"}, {HotkeyHoldKind::Chord, "chord"})

// Hold: pressing starts and releasing ends; tap: one key-down fires.
enum class HotkeyTrigger { Hold, Tap };
MURMELA_RAW_VALUES(HotkeyTrigger, {HotkeyTrigger::Hold, "hold"}, {HotkeyTrigger::Tap, "tap"})

// The older three-way dictation hotkey, still stored under "hotkey".
enum class HotkeyMode { Fn, RightOption, ControlSpace };
MURMELA_RAW_VALUES(HotkeyMode, {HotkeyMode::Fn, "fn"}, {HotkeyMode::RightOption, "rightOption"},
    {HotkeyMode::ControlSpace, "controlSpace"})

// Modifier bits of the stored form (shared across devices, so kept in the Mac layout).
namespace HotkeyModifier {
inline constexpr quint64 Shift = 0x20000;
inline constexpr quint64 Control = 0x40000;
inline constexpr quint64 Option = 0x80000;
inline constexpr quint64 Command = 0x100000;
inline constexpr quint64 Function = 0x800000;
// Chord matching and labels look only at the device-independent bits.
inline constexpr quint64 DeviceIndependentMask = 0xFFFF0000;
// Shift, Control, Option and Command: the bits a modifier-only binding may require besides its own key.
inline constexpr quint64 FourModifiers = 0x1E0000;
} // namespace HotkeyModifier

// One keyboard shortcut: the kind, a virtual key code, the modifier bits that must be held and
// how it fires.
struct HotkeyBinding
{
    HotkeyHoldKind kind = HotkeyHoldKind::FunctionKey;
    quint16 keyCode = 0;
    quint64 modifiers = 0;
    HotkeyTrigger trigger = HotkeyTrigger::Hold;

    bool operator==(const HotkeyBinding &) const = default;

    // "trigger" may be absent or null and then means hold; the other three keys are required.
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("kind", &HotkeyBinding::kind), field("keyCode", &HotkeyBinding::keyCode),
            field("modifiers", &HotkeyBinding::modifiers), fieldDefault("trigger", &HotkeyBinding::trigger)};
    }

    // The binding an older configuration meant by `mode` (always hold).
    static HotkeyBinding fromLegacy(HotkeyMode mode);
    // The legacy mode whose binding equals this one in all four fields, if any.
    std::optional<HotkeyMode> legacyHotkeyMode() const;

    // The label shown wherever a key is named (settings, menus, notices, log lines), in Linux
    // names: "Ctrl+Super+V", "Right Ctrl+Space", "Right Alt"; the function key reads "Right Ctrl".
    QString displayName() const;
    // The names of the modifiers in `flags`, each followed by "+", in the order Shift, Ctrl (or
    // Right Ctrl for the function bit), Alt, Super; empty when none is set.
    static QString modifierPrefix(quint64 flags);

    // Whether holding or pressing this binding types a character in the focused application (a
    // letter, a digit, Space, alone or with Shift): as a global shortcut it would take that key
    // from every application.
    bool typesCharacter() const;

    // Whether a key event fires this binding as a tap shortcut.
    bool matchesTap(const KeyEvent &event) const;
    // Whether an event ends this binding while held; `chordModifiersHeld` is what the caller
    // knows of a chord's modifiers being down.
    bool matchesRelease(const KeyEvent &event, bool chordModifiersHeld) const;
    // The binding a recorded key event stands for, if any.
    static std::optional<HotkeyBinding> from(const KeyEvent &event, HotkeyTrigger trigger);

    // Whether `flags` hold every device-independent modifier a chord requires.
    bool chordModifiersHeldIn(quint64 flags) const;
    // Whether `flags` hold a modifier-only binding: its key's group and every required modifier bit.
    bool modifierOnlyHeldIn(quint64 flags) const;
    // The modifier bit of a modifier key's group (left and right alike), 0 for any other key.
    static quint64 modifierGroupFlag(quint16 keyCode);
};

inline size_t qHash(const HotkeyBinding &binding, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(binding.kind), binding.keyCode, binding.modifiers, int(binding.trigger));
}

} // namespace murmela
