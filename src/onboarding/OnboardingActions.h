#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "foundation/config/AppLanguage.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "foundation/config/HotkeyBinding.h"

namespace murmela {

// Everything lasting the first run changes goes out through these callbacks, which the
// application builds at every opening of the welcome window. Each runs on the main thread; the
// demo handlers are called back later, on the main thread. An empty entry does nothing.
struct OnboardingActions
{
    std::function<void(const HotkeyBinding &)> onHotkeyChange;
    // Why the dictation key may not be `candidate` (another shortcut holds it), or none: the
    // rule of the settings' shortcuts.
    std::function<std::optional<QString>(const HotkeyBinding &candidate)> hotkeyRefusal;
    std::function<void(AppLanguage)> onUILanguageChange;
    std::function<void(const DictationLanguagePreferences &)> onDictationLanguagesChange;
    std::function<void(PrivacyMode)> onPrivacyModeChange;
    // Starts a test recording; `onBlocked` hears, only when it cannot start, why.
    std::function<void(std::function<void(const QString &reason)> onBlocked)> onDemoRecordStart;
    // Finishes it; `completion` is called once with the text, or none when nothing was heard.
    std::function<void(std::function<void(const std::optional<QString> &text)> completion)> onDemoRecordStop;
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenDashboard;
    std::function<void()> onOpenTextEditTutorial;
    // While the tutorial shows: the next dictation's transcript (none when nothing was heard) goes
    // to `heard` rather than into the window that has the focus. An empty `heard` gives the
    // dictations back to that window.
    std::function<void(std::function<void(const std::optional<QString> &text)> heard)> onTutorialCapture;
};

} // namespace murmela
