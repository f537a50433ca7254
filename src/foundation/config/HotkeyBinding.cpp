/*
 * Builds, names and matches keyboard shortcuts. A recorded key event becomes a binding through
 * from(), an older mode through fromLegacy(); displayName() labels it, and matchesTap() and
 * matchesRelease() test later events against it. The kind decides which fields count: the function
 * bit alone, a modifier key's group bit plus required modifiers, or a chord's key code plus
 * modifiers. Nothing is remembered between events, so the caller tracks what is being held.
 */
#include "foundation/config/HotkeyBinding.h"

#include <array>
#include <utility>

#include "platform/VirtualKeyCodes.h"

namespace murmela {

namespace {

constexpr quint64 kDeviceIndependentMask = HotkeyModifier::DeviceIndependentMask;

QString keyNumberLabel(quint16 keyCode)
{
    return QStringLiteral("Key ") + QString::number(keyCode);
}

// A modifier key held alone: its side is named, since either side is a key of its own.
QString modifierKeyLabel(quint16 keyCode)
{
    switch (keyCode) {
    case 54:
        return QStringLiteral("Right Super");
    case 55:
        return QStringLiteral("Left Super");
    case 56:
        return QStringLiteral("Left Shift");
    case 58:
        return QStringLiteral("Left Alt");
    case 59:
        return QStringLiteral("Left Ctrl");
    case 60:
        return QStringLiteral("Right Shift");
    case 61:
        return QStringLiteral("Right Alt");
    case 62:
        return QStringLiteral("Right Ctrl");
    default:
        return keyNumberLabel(keyCode);
    }
}

// Searches the function keys, then the characters, then the named keys; a code found in none is
// shown by number, so 10 reads "Key 10".
QString keyLabel(quint16 keyCode)
{
    // Virtual key codes of F1 to F20, in order.
    static constexpr std::array<quint16, 20> functionKeys {
        122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
    // The position gives the number: code 99 is at index 2 and reads "F3".
    for (std::size_t i = 0; i < functionKeys.size(); ++i)
        if (functionKeys[i] == keyCode)
            return QStringLiteral("F") + QString::number(i + 1);
    // Letters, digits and punctuation follow the ANSI layout, not the user's keyboard layout.
    static constexpr std::array<std::pair<quint16, char>, 47> characters {{
        {0, 'A'},
        {11, 'B'},
        {8, 'C'},
        {2, 'D'},
        {14, 'E'},
        {3, 'F'},
        {5, 'G'},
        {4, 'H'},
        {34, 'I'},
        {38, 'J'},
        {40, 'K'},
        {37, 'L'},
        {46, 'M'},
        {45, 'N'},
        {31, 'O'},
        {35, 'P'},
        {12, 'Q'},
        {15, 'R'},
        {1, 'S'},
        {17, 'T'},
        {32, 'U'},
        {9, 'V'},
        {13, 'W'},
        {7, 'X'},
        {16, 'Y'},
        {6, 'Z'},
        {29, '0'},
        {18, '1'},
        {19, '2'},
        {20, '3'},
        {21, '4'},
        {23, '5'},
        {22, '6'},
        {26, '7'},
        {28, '8'},
        {25, '9'},
        {24, '='},
        {27, '-'},
        {30, ']'},
        {33, '['},
        {39, '\''},
        {41, ';'},
        {42, '\\'},
        {43, ','},
        {44, '/'},
        {47, '.'},
        {50, '`'},
    }};
    for (const auto &[code, character] : characters)
        if (code == keyCode)
            return QString(QLatin1Char(character));
    // Named keys as Linux desktops write them.
    static constexpr std::array<std::pair<quint16, const char16_t *>, 15> named {{
        {36, u"Return"},
        {48, u"Tab"},
        {49, u"Space"},
        {51, u"Backspace"},
        {53, u"Esc"},
        {57, u"Caps Lock"},
        {115, u"Home"},
        {116, u"Page Up"},
        {117, u"Delete"},
        {119, u"End"},
        {121, u"Page Down"},
        {123, u"Left"},
        {124, u"Right"},
        {125, u"Down"},
        {126, u"Up"},
    }};
    for (const auto &[code, name] : named)
        if (code == keyCode)
            return QString::fromUtf16(name);
    return keyNumberLabel(keyCode);
}

} // namespace

HotkeyBinding HotkeyBinding::fromLegacy(HotkeyMode mode)
{
    switch (mode) {
    case HotkeyMode::Fn:
        return {HotkeyHoldKind::FunctionKey, 0, 0, HotkeyTrigger::Hold};
    case HotkeyMode::RightOption:
        return {HotkeyHoldKind::ModifierOnly, 61, 0, HotkeyTrigger::Hold};
    case HotkeyMode::ControlSpace:
        return {HotkeyHoldKind::Chord, 49, HotkeyModifier::Control, HotkeyTrigger::Hold};
    }
    // For a value outside the enum: the default binding, which equals the one for Fn.
    return {};
}

std::optional<HotkeyMode> HotkeyBinding::legacyHotkeyMode() const
{
    // Compares whole bindings, so Ctrl+Space set to tap, or stored with one more modifier bit, has
    // no legacy mode.
    for (HotkeyMode mode : HotkeyModeRawValues.all())
        if (fromLegacy(mode) == *this)
            return mode;
    return std::nullopt;
}

QString HotkeyBinding::modifierPrefix(quint64 flags)
{
    // The order GTK desktops write them in. The function key is Right Ctrl here, which holds
    // Control too: it takes Ctrl's place rather than being named twice.
    QString prefix;
    const auto add = [&prefix](QStringView name) {
        prefix += name;
        prefix += QLatin1Char('+');
    };
    if (flags & HotkeyModifier::Shift)
        add(u"Shift");
    if (flags & HotkeyModifier::Function)
        add(u"Right Ctrl");
    else if (flags & HotkeyModifier::Control)
        add(u"Ctrl");
    if (flags & HotkeyModifier::Option)
        add(u"Alt");
    if (flags & HotkeyModifier::Command)
        add(u"Super");
    // The trailing "+" stays so that a key label can follow directly: 0x120000 gives
    // "Shift+Super+".
    return prefix;
}

bool HotkeyBinding::typesCharacter() const
{
    // Shift is left out because a shifted letter is still text; with any of these four bits the
    // chord does not count as typing.
    constexpr quint64 kBeyondShift
        = HotkeyModifier::Control | HotkeyModifier::Option | HotkeyModifier::Command | HotkeyModifier::Function;
    return kind == HotkeyHoldKind::Chord && !(modifiers & kBeyondShift) && VirtualKeyCodes::typesCharacter(keyCode);
}

QString HotkeyBinding::displayName() const
{
    switch (kind) {
    case HotkeyHoldKind::FunctionKey:
        // The platform layer delivers the function key from Right Ctrl.
        return QStringLiteral("Right Ctrl");
    case HotkeyHoldKind::ModifierOnly:
        // The narrower mask drops the function bit, so the prefix never reads "Right Ctrl+" here.
        // Code 61 with Shift required reads "Shift+Right Alt".
        return modifierPrefix(modifiers & HotkeyModifier::FourModifiers) + modifierKeyLabel(keyCode);
    case HotkeyHoldKind::Chord:
        return modifierPrefix(modifiers & kDeviceIndependentMask) + keyLabel(keyCode);
    }
    return {};
}

} // namespace murmela

namespace murmela {

// Zero doubles as "not a group modifier"; from() and modifierOnlyHeldIn() rely on it to turn such
// keys away.
quint64 HotkeyBinding::modifierGroupFlag(quint16 keyCode)
{
    // The fn key and caps lock belong to no group.
    return keyCode == VirtualKeyCodes::Function ? 0 : VirtualKeyCodes::modifierFlag(keyCode);
}

bool HotkeyBinding::chordModifiersHeldIn(quint64 flags) const
{
    const quint64 required = modifiers & kDeviceIndependentMask;
    // Extra modifiers do not prevent a match: a chord requiring 0x40000 is held in 0x60000. One
    // that requires none is held in any flags.
    return (flags & required) == required;
}

bool HotkeyBinding::modifierOnlyHeldIn(quint64 flags) const
{
    const quint64 group = modifierGroupFlag(keyCode);
    const quint64 required = modifiers & HotkeyModifier::FourModifiers;
    // The key's own bit is tested apart because from() stores no modifiers for this kind; a
    // required mask of 0 alone would match any flags. The group bit is shared, so it cannot tell
    // the left key from the right.
    return group != 0 && (flags & group) && (flags & required) == required;
}

bool HotkeyBinding::matchesTap(const KeyEvent &event) const
{
    // Repeats are turned away so that keeping the key down fires once.
    if (trigger != HotkeyTrigger::Tap || event.type != KeyEvent::Type::KeyDown || event.isRepeat)
        return false;
    switch (kind) {
    case HotkeyHoldKind::FunctionKey:
        return event.flags & HotkeyModifier::Function;
    case HotkeyHoldKind::ModifierOnly:
        return modifierOnlyHeldIn(event.flags);
    case HotkeyHoldKind::Chord:
        return event.keyCode == keyCode && chordModifiersHeldIn(event.flags);
    }
    return false;
}

bool HotkeyBinding::matchesRelease(const KeyEvent &event, bool chordModifiersHeld) const
{
    switch (kind) {
    case HotkeyHoldKind::FunctionKey:
        return !(event.flags & HotkeyModifier::Function);
    case HotkeyHoldKind::ModifierOnly:
        return !modifierOnlyHeldIn(event.flags);
    case HotkeyHoldKind::Chord:
        // Any event of the chord's own key ends it, whatever its type, so repeats of the held key
        // have to be filtered out before this call.
        if (event.keyCode == keyCode)
            return true;
        // Letting go of Ctrl in Ctrl+Space ends the hold even while Space is still down. The
        // caller's knowledge decides here, not the event's flags.
        return event.type == KeyEvent::Type::FlagsChanged && !chordModifiersHeld;
    }
    return false;
}

std::optional<HotkeyBinding> HotkeyBinding::from(const KeyEvent &event, HotkeyTrigger trigger)
{
    const bool keyDown = event.type == KeyEvent::Type::KeyDown;
    // Lone modifiers are recorded only for hold; under tap a flags change gives no binding.
    if (trigger == HotkeyTrigger::Hold) {
        // Has to come before the chord case, which would read key code 0 as the letter A.
        if ((event.flags & HotkeyModifier::Function)
            && (event.keyCode == 0 || event.keyCode == VirtualKeyCodes::Function))
            return HotkeyBinding {HotkeyHoldKind::FunctionKey, 0, 0, HotkeyTrigger::Hold};
        if (modifierGroupFlag(event.keyCode) != 0 && (keyDown || event.type == KeyEvent::Type::FlagsChanged))
            return HotkeyBinding {HotkeyHoldKind::ModifierOnly, event.keyCode, 0, HotkeyTrigger::Hold};
    }
    // Only these five modifier bits are stored. Another bit inside the device-independent mask
    // would become one that chordModifiersHeldIn() requires.
    if (keyDown)
        return HotkeyBinding {HotkeyHoldKind::Chord, event.keyCode,
            event.flags & (HotkeyModifier::FourModifiers | HotkeyModifier::Function), trigger};
    return std::nullopt;
}

} // namespace murmela
