#pragma once

#include <QtGlobal>

namespace murmela {

// One keyboard event in the stored form that bindings use: Mac virtual key codes and the Mac
// modifier-flag bits (shift 0x20000, control 0x40000, option 0x80000, command 0x100000, function
// 0x800000), whatever the keyboard and the display server underneath.
struct KeyEvent
{
    enum class Type { KeyDown, KeyUp, FlagsChanged };

    Type type = Type::KeyDown;
    quint16 keyCode = 0;
    // The modifiers held after the event (for a modifier key, including its own change).
    quint64 flags = 0;
    // A key-down the keyboard repeats while the key stays down.
    bool isRepeat = false;

    bool operator==(const KeyEvent &) const = default;
};

} // namespace murmela
