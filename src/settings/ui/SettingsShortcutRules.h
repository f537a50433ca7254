#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "foundation/config/AppConfig.h"

namespace murmela {

// The six global hotkeys of the Shortcuts tab, in the order a conflict is looked for.
enum class SettingsHotkey { Dictation, VoiceNote, HandsFree, PasteLast, ClipboardLibrary, Cancel };

namespace SettingsShortcutRules {

QList<SettingsHotkey> order();
// The binding the configuration holds, or the one shown when it holds none (the dictation
// hotkey then stands for its old three-way mode).
HotkeyBinding configured(const AppConfig &config, SettingsHotkey hotkey);
// What the recorder's reset proposes.
HotkeyBinding fallback(SettingsHotkey hotkey);
HotkeyTrigger trigger(SettingsHotkey hotkey);
// The refusal of `candidate` for `own`: the text naming the first of the other five (hands-free
// included when switched off) that presses the same keys, whatever its trigger; none when free.
std::optional<QString> conflict(
    const QList<HotkeyBinding> &current, SettingsHotkey own, const HotkeyBinding &candidate);
// conflict() of `candidate` for `own` among the six bindings `config` holds.
std::optional<QString> refusal(const AppConfig &config, SettingsHotkey own, const HotkeyBinding &candidate);
// The three presets of the dictation hotkey.
QList<HotkeyBinding> presets();

} // namespace SettingsShortcutRules

} // namespace murmela
