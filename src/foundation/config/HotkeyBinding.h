#pragma once

#include <optional>
#include <tuple>

#include <QHashFunctions>
#include <QString>

#include "base/JsonCodec.h"
#include "base/RawValues.h"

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

    // The label shown in settings, menus and log lines, e.g. "⌃⌘V", "fnSpace", "Right ⌥".
    QString displayName() const;
};

inline size_t qHash(const HotkeyBinding &binding, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(binding.kind), binding.keyCode, binding.modifiers, int(binding.trigger));
}

} // namespace murmela
