/*
 * Translates between stored key codes, Qt keys, X keysyms and characters. Most lookups scan one
 * constant table from the top and stop at the first match, so the order of rows that share a code
 * decides the answer. Unknown input gives none, an empty name, false or 0, depending on the
 * function. Nothing here changes at run time, so the functions need no set-up or order of calls.
 */
#include "platform/VirtualKeyCodes.h"

#include <array>

#include <Qt>

namespace murmela::VirtualKeyCodes {

namespace {

// One key: the stored key code with the Qt key and the X keysym (its number, so that no X header
// is needed outside the X11 layer) that stand for it, and the keysym's name.
struct Entry
{
    // Not unique: 36 stands for both Return and the keypad's Enter. 0 is a real code (the A key),
    // so it cannot serve as a mark for "no key".
    quint16 code;
    // 0 in the rows of modifier keys, which fromQtKey() must therefore refuse to look up.
    int qtKey;
    quint32 keysym;
    const char *keysymName;
};

// The one table between the stored key codes and the keys of Qt and X. Where a code has several
// keys, the first row gives its keysym name. Modifier keys have no Qt key: Qt does not tell left
// from right.
constexpr Entry kEntries[] = {
    {0, Qt::Key_A, 0x61, "a"},
    {1, Qt::Key_S, 0x73, "s"},
    {2, Qt::Key_D, 0x64, "d"},
    {3, Qt::Key_F, 0x66, "f"},
    {4, Qt::Key_H, 0x68, "h"},
    {5, Qt::Key_G, 0x67, "g"},
    {6, Qt::Key_Z, 0x7a, "z"},
    {7, Qt::Key_X, 0x78, "x"},
    {8, Qt::Key_C, 0x63, "c"},
    {9, Qt::Key_V, 0x76, "v"},
    {11, Qt::Key_B, 0x62, "b"},
    {12, Qt::Key_Q, 0x71, "q"},
    {13, Qt::Key_W, 0x77, "w"},
    {14, Qt::Key_E, 0x65, "e"},
    {15, Qt::Key_R, 0x72, "r"},
    {16, Qt::Key_Y, 0x79, "y"},
    {17, Qt::Key_T, 0x74, "t"},
    {18, Qt::Key_1, 0x31, "1"},
    {19, Qt::Key_2, 0x32, "2"},
    {20, Qt::Key_3, 0x33, "3"},
    {21, Qt::Key_4, 0x34, "4"},
    {22, Qt::Key_6, 0x36, "6"},
    {23, Qt::Key_5, 0x35, "5"},
    {24, Qt::Key_Equal, 0x3d, "equal"},
    {25, Qt::Key_9, 0x39, "9"},
    {26, Qt::Key_7, 0x37, "7"},
    {27, Qt::Key_Minus, 0x2d, "minus"},
    {28, Qt::Key_8, 0x38, "8"},
    {29, Qt::Key_0, 0x30, "0"},
    {30, Qt::Key_BracketRight, 0x5d, "bracketright"},
    {31, Qt::Key_O, 0x6f, "o"},
    {32, Qt::Key_U, 0x75, "u"},
    {33, Qt::Key_BracketLeft, 0x5b, "bracketleft"},
    {34, Qt::Key_I, 0x69, "i"},
    {35, Qt::Key_P, 0x70, "p"},
    {36, Qt::Key_Return, 0xff0d, "Return"},
    {36, Qt::Key_Enter, 0xff8d, "KP_Enter"},
    {37, Qt::Key_L, 0x6c, "l"},
    {38, Qt::Key_J, 0x6a, "j"},
    {39, Qt::Key_Apostrophe, 0x27, "apostrophe"},
    {40, Qt::Key_K, 0x6b, "k"},
    {41, Qt::Key_Semicolon, 0x3b, "semicolon"},
    {42, Qt::Key_Backslash, 0x5c, "backslash"},
    {43, Qt::Key_Comma, 0x2c, "comma"},
    {44, Qt::Key_Slash, 0x2f, "slash"},
    {45, Qt::Key_N, 0x6e, "n"},
    {46, Qt::Key_M, 0x6d, "m"},
    {47, Qt::Key_Period, 0x2e, "period"},
    {48, Qt::Key_Tab, 0xff09, "Tab"},
    {49, Qt::Key_Space, 0x20, "space"},
    {50, Qt::Key_QuoteLeft, 0x60, "grave"},
    {51, Qt::Key_Backspace, 0xff08, "BackSpace"},
    {53, Qt::Key_Escape, 0xff1b, "Escape"},
    {54, 0, 0xffec, "Super_R"},
    {55, 0, 0xffeb, "Super_L"},
    {55, 0, 0xffe7, "Meta_L"},
    {54, 0, 0xffe8, "Meta_R"},
    {56, 0, 0xffe1, "Shift_L"},
    {57, 0, 0xffe5, "Caps_Lock"},
    {58, 0, 0xffe9, "Alt_L"},
    {59, 0, 0xffe3, "Control_L"},
    {60, 0, 0xffe2, "Shift_R"},
    {61, 0, 0xffea, "Alt_R"},
    // AltGr on most layouts: the right Option key of the stored form.
    {61, 0, 0xfe03, "ISO_Level3_Shift"},
    {62, 0, 0xffe4, "Control_R"},
    {63, 0, 0x100811d0, "XF86Fn"},
    {64, Qt::Key_F17, 0xffce, "F17"},
    {79, Qt::Key_F18, 0xffcf, "F18"},
    {80, Qt::Key_F19, 0xffd0, "F19"},
    {90, Qt::Key_F20, 0xffd1, "F20"},
    {96, Qt::Key_F5, 0xffc2, "F5"},
    {97, Qt::Key_F6, 0xffc3, "F6"},
    {98, Qt::Key_F7, 0xffc4, "F7"},
    {99, Qt::Key_F3, 0xffc0, "F3"},
    {100, Qt::Key_F8, 0xffc5, "F8"},
    {101, Qt::Key_F9, 0xffc6, "F9"},
    {103, Qt::Key_F11, 0xffc8, "F11"},
    {105, Qt::Key_F13, 0xffca, "F13"},
    {106, Qt::Key_F16, 0xffcd, "F16"},
    {107, Qt::Key_F14, 0xffcb, "F14"},
    {109, Qt::Key_F10, 0xffc7, "F10"},
    {111, Qt::Key_F12, 0xffc9, "F12"},
    {113, Qt::Key_F15, 0xffcc, "F15"},
    {115, Qt::Key_Home, 0xff50, "Home"},
    {116, Qt::Key_PageUp, 0xff55, "Prior"},
    {117, Qt::Key_Delete, 0xffff, "Delete"},
    {118, Qt::Key_F4, 0xffc1, "F4"},
    {119, Qt::Key_End, 0xff57, "End"},
    {120, Qt::Key_F2, 0xffbf, "F2"},
    {121, Qt::Key_PageDown, 0xff56, "Next"},
    {122, Qt::Key_F1, 0xffbe, "F1"},
    {123, Qt::Key_Left, 0xff51, "Left"},
    {124, Qt::Key_Right, 0xff53, "Right"},
    {125, Qt::Key_Down, 0xff54, "Down"},
    {126, Qt::Key_Up, 0xff52, "Up"},
};

} // namespace

// Several Qt keys may give one code: Key_Return and Key_Enter both give 36.
std::optional<quint16> fromQtKey(int qtKey)
{
    // Without this check 0 would match the first modifier row and come back as 54, the code of
    // Super_R.
    if (qtKey == 0)
        return std::nullopt;
    for (const Entry &entry : kEntries)
        if (entry.qtKey == qtKey)
            return entry.code;
    return std::nullopt;
}

// Matches the exact number, and letters are listed by their lowercase keysym only: 0x61 (a) gives
// 0, while 0x41 (A) gives none. Different keysyms may share a code, as 0xffeb (Super_L) and 0xffe7
// (Meta_L) both give 55.
std::optional<quint16> fromKeysym(quint32 keysym)
{
    for (const Entry &entry : kEntries)
        if (entry.keysym == keysym)
            return entry.code;
    return std::nullopt;
}

// The way back from a code is not always the keysym it came from: KP_Enter is stored as 36, which
// is named "Return" here, and ISO_Level3_Shift is stored as 61, named "Alt_R". A code without a
// row, such as 10, gives an empty string.
QString keysymName(quint16 code)
{
    for (const Entry &entry : kEntries)
        if (entry.code == code)
            return QString::fromLatin1(entry.keysymName);
    return {};
}

quint32 keysymForCharacter(char32_t codePoint)
{
    // Takes the keysym from the table, so that its number is written in one place only.
    const auto named = [](int qtKey) {
        for (const Entry &entry : kEntries)
            if (entry.qtKey == qtKey)
                return entry.keysym;
        // The cast is needed: both returns of the lambda must have the same type, and a plain 0
        // would be an int.
        return quint32(0);
    };
    // These control characters stand for keys with keysyms of their own, so they are sorted out
    // before the numeric rules below.
    switch (codePoint) {
    case U'\n':
        return named(Qt::Key_Return);
    case U'\t':
        return named(Qt::Key_Tab);
    case U'\b':
        return named(Qt::Key_Backspace);
    default:
        break;
    }
    // Printable Latin-1 characters have keysyms equal to their code points: é (U+00E9) gives 0xe9.
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return quint32(codePoint);
    // X writes other Unicode characters as the code point plus 0x01000000: the euro sign (U+20AC)
    // gives 0x010020ac.
    return 0x01000000 | quint32(codePoint);
}

// The first row of the code decides. Code 49 (space, 0x20) passes by its keysym and 36 by its Qt
// key, while Escape, Delete, the arrows and the modifiers have keysyms above 0x7e and fail.
// Backspace counts as typing although it produces no visible character.
bool typesCharacter(quint16 code)
{
    for (const Entry &entry : kEntries)
        if (entry.code == code)
            return (entry.keysym >= 0x20 && entry.keysym <= 0x7e) || entry.qtKey == Qt::Key_Return
                || entry.qtKey == Qt::Key_Tab || entry.qtKey == Qt::Key_Backspace;
    return false;
}

// Left and right keys give the same flag, so the side is lost. Each flag is a single bit, so those
// of several held keys can be combined with OR: Shift and Command give 0x120000. A key that is no
// modifier here gives 0, which adds nothing to such a combination.
quint64 modifierFlag(quint16 code)
{
    switch (code) {
    case RightShift:
    case Shift:
        return 0x20000;
    case Control:
    case RightControl:
        return 0x40000;
    case Option:
    case RightOption:
        return 0x80000;
    case Command:
    case RightCommand:
        return 0x100000;
    case Function:
        return 0x800000;
    default:
        return 0;
    }
}

} // namespace murmela::VirtualKeyCodes
