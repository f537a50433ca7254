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

QString modifierKeyLabel(quint16 keyCode)
{
    switch (keyCode) {
    case 54:
        return QStringLiteral("Right ⌘");
    case 55:
        return QStringLiteral("⌘");
    case 56:
        return QStringLiteral("⇧");
    case 58:
        return QStringLiteral("⌥");
    case 59:
        return QStringLiteral("⌃");
    case 60:
        return QStringLiteral("Right ⇧");
    case 61:
        return QStringLiteral("Right ⌥");
    case 62:
        return QStringLiteral("Right ⌃");
    default:
        return keyNumberLabel(keyCode);
    }
}

QString keyLabel(quint16 keyCode)
{
    // Virtual key codes of F1 to F20, in order.
    static constexpr std::array<quint16, 20> functionKeys {
        122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
    for (std::size_t i = 0; i < functionKeys.size(); ++i)
        if (functionKeys[i] == keyCode)
            return QStringLiteral("F") + QString::number(i + 1);
    switch (keyCode) {
    case 36:
        return QStringLiteral("Return");
    case 48:
        return QStringLiteral("Tab");
    case 49:
        return QStringLiteral("Space");
    case 53:
        return QStringLiteral("Esc");
    default:
        break;
    }
    // Letters follow the ANSI layout, not the user's keyboard layout.
    static constexpr std::array<std::pair<quint16, char>, 26> letters {{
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
    }};
    for (const auto &[code, letter] : letters)
        if (code == keyCode)
            return QString(QLatin1Char(letter));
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
    return {};
}

std::optional<HotkeyMode> HotkeyBinding::legacyHotkeyMode() const
{
    for (HotkeyMode mode : HotkeyModeRawValues.all())
        if (fromLegacy(mode) == *this)
            return mode;
    return std::nullopt;
}

QString HotkeyBinding::modifierGlyphs(quint64 flags)
{
    QString prefix;
    if (flags & HotkeyModifier::Control)
        prefix += QStringLiteral("⌃");
    if (flags & HotkeyModifier::Option)
        prefix += QStringLiteral("⌥");
    if (flags & HotkeyModifier::Shift)
        prefix += QStringLiteral("⇧");
    if (flags & HotkeyModifier::Command)
        prefix += QStringLiteral("⌘");
    return prefix;
}

QString HotkeyBinding::displayName() const
{
    switch (kind) {
    case HotkeyHoldKind::FunctionKey:
        return QStringLiteral("fn");
    case HotkeyHoldKind::ModifierOnly:
        return HotkeyBinding::modifierGlyphs(modifiers & kDeviceIndependentMask) + modifierKeyLabel(keyCode);
    case HotkeyHoldKind::Chord:
        return (modifiers & HotkeyModifier::Function ? QStringLiteral("fn") : QString())
            + HotkeyBinding::modifierGlyphs(modifiers & kDeviceIndependentMask) + keyLabel(keyCode);
    }
    return {};
}

} // namespace murmela

namespace murmela {

quint64 HotkeyBinding::modifierGroupFlag(quint16 keyCode)
{
    // The fn key and caps lock belong to no group.
    return keyCode == VirtualKeyCodes::Function ? 0 : VirtualKeyCodes::modifierFlag(keyCode);
}

bool HotkeyBinding::chordModifiersHeldIn(quint64 flags) const
{
    const quint64 required = modifiers & kDeviceIndependentMask;
    return (flags & required) == required;
}

bool HotkeyBinding::modifierOnlyHeldIn(quint64 flags) const
{
    const quint64 group = modifierGroupFlag(keyCode);
    const quint64 required = modifiers & HotkeyModifier::FourModifiers;
    return group != 0 && (flags & group) && (flags & required) == required;
}

bool HotkeyBinding::matchesTap(const KeyEvent &event) const
{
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
        if (event.keyCode == keyCode)
            return true;
        return event.type == KeyEvent::Type::FlagsChanged && !chordModifiersHeld;
    }
    return false;
}

std::optional<HotkeyBinding> HotkeyBinding::from(const KeyEvent &event, HotkeyTrigger trigger)
{
    const bool keyDown = event.type == KeyEvent::Type::KeyDown;
    if (trigger == HotkeyTrigger::Hold) {
        if ((event.flags & HotkeyModifier::Function)
            && (event.keyCode == 0 || event.keyCode == VirtualKeyCodes::Function))
            return HotkeyBinding {HotkeyHoldKind::FunctionKey, 0, 0, HotkeyTrigger::Hold};
        if (modifierGroupFlag(event.keyCode) != 0 && (keyDown || event.type == KeyEvent::Type::FlagsChanged))
            return HotkeyBinding {HotkeyHoldKind::ModifierOnly, event.keyCode, 0, HotkeyTrigger::Hold};
    }
    if (keyDown)
        return HotkeyBinding {HotkeyHoldKind::Chord, event.keyCode,
            event.flags & (HotkeyModifier::FourModifiers | HotkeyModifier::Function), trigger};
    return std::nullopt;
}

} // namespace murmela
