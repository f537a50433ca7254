#pragma once

#include <QString>

#include "base/RawValues.h"

// The closed choices of the configuration, stored by their raw texts (case-sensitive, exact).
namespace murmela {

// Which speech engine a dictation uses.
enum class EngineMode { Auto, Cloud, Local };
MURMELA_RAW_VALUES(EngineMode, {EngineMode::Auto, "auto"}, {EngineMode::Cloud, "cloud"}, {EngineMode::Local, "local"})

// How text reaches the focused application.
enum class PasteMethod { Accessibility, Clipboard, Auto };
MURMELA_RAW_VALUES(PasteMethod, {PasteMethod::Accessibility, "accessibility"}, {PasteMethod::Clipboard, "clipboard"},
    {PasteMethod::Auto, "auto"})

enum class PolishMode { Auto, Email, Code, Message };
MURMELA_RAW_VALUES(PolishMode, {PolishMode::Auto, "auto"}, {PolishMode::Email, "email"}, {PolishMode::Code, "code"},
    {PolishMode::Message, "message"})

// Where notes live.
enum class NotesStorage { LocalOnly, CloudSync };
MURMELA_RAW_VALUES(NotesStorage, {NotesStorage::LocalOnly, "local_only"}, {NotesStorage::CloudSync, "cloud_sync"})

// Strength of the automatic removal of fillers and repetitions.
enum class AutoCleanupLevel { None, Light, Standard, Aggressive };
MURMELA_RAW_VALUES(AutoCleanupLevel, {AutoCleanupLevel::None, "none"}, {AutoCleanupLevel::Light, "light"},
    {AutoCleanupLevel::Standard, "standard"}, {AutoCleanupLevel::Aggressive, "aggressive"})

enum class PrivacyMode { Standard, Private };
MURMELA_RAW_VALUES(PrivacyMode, {PrivacyMode::Standard, "standard"}, {PrivacyMode::Private, "private"})

enum class PunctEngine { Rules, RulesPause, Full };
MURMELA_RAW_VALUES(
    PunctEngine, {PunctEngine::Rules, "rules"}, {PunctEngine::RulesPause, "rules_pause"}, {PunctEngine::Full, "full"})

// String-table keys naming the choices in settings, onboarding and the HUD's polish popover.
QString labelKey(AutoCleanupLevel level);

} // namespace murmela
