#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

namespace murmela::VirtualKeyCodes {

// Key codes of the stored form with a meaning of their own.
inline constexpr quint16 Space = 49;
inline constexpr quint16 Escape = 53;
inline constexpr quint16 RightCommand = 54;
inline constexpr quint16 Command = 55;
inline constexpr quint16 Shift = 56;
inline constexpr quint16 CapsLock = 57;
inline constexpr quint16 Option = 58;
inline constexpr quint16 Control = 59;
inline constexpr quint16 RightShift = 60;
inline constexpr quint16 RightOption = 61;
inline constexpr quint16 RightControl = 62;
inline constexpr quint16 Function = 63;

/// The stored key code of a Qt key, or none for a key the stored form lacks.
std::optional<quint16> fromQtKey(int qtKey);
/// The stored key code of an X keysym (as the keyboard sends it unshifted), or none.
std::optional<quint16> fromKeysym(quint32 keysym);
/// The keysym name of a stored key code ("space", "v", "F1", "Control_R"), empty when unknown.
QString keysymName(quint16 code);
/// The keysym that types `codePoint`: Return, Tab and BackSpace for their control characters,
/// Latin-1 as itself, every other character in X's Unicode keysym block (0x01000000 + code point).
quint32 keysymForCharacter(char32_t codePoint);
/// Whether the key types a character of its own (a letter, a digit, a sign, Space, Return, Tab,
/// BackSpace): a key every application needs.
bool typesCharacter(quint16 code);
/// The modifier bit a modifier key holds (the function bit for 63), 0 for other keys.
quint64 modifierFlag(quint16 code);

} // namespace murmela::VirtualKeyCodes
