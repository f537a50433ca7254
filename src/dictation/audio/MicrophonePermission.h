#pragma once

#include <functional>
#include <optional>

namespace murmela {

// Whether the microphone may be used. Linux has no record-permission flag: the system's answer is
// what happens when an input device is opened, so "asking the system" opens the default input and
// counts as granted once it delivers audio (remembered for the process). Next to it the cached
// result of the functional probe, as for a build whose flag reads wrong. Main thread, except
// where noted; completions arrive on the main thread.
class MicrophonePermission final
{
public:
    enum class SystemStatus { undetermined, denied, granted };

    MicrophonePermission() = delete;

    // The one test whether the microphone may be used; never prompts or probes.
    static bool isAuthorized();
    // For callers that cannot wait: true when authorised; otherwise asks the system in the
    // background (ignoring its answer) and returns false.
    static bool requestAccess();
    // Asks, probes or both as needed and calls `completion` once with the answer.
    static void ensureAccess(std::function<void(bool)> completion);
    // Re-evaluates after launch or activation; `completion` may be empty.
    static void reprobe(std::function<void(bool)> completion = {});
    // Once per process, for a microphone never granted before whose answer is still open (which
    // reprobe leaves alone): asks the system in the background as ensureAccess does and calls
    // `completion` on the main thread with the answer. False, not calling it, when this does not apply.
    static bool askOnceIfNeverGranted(const std::function<void(bool)> &completion);
    // Opens the default input in the background as asking does, opening no settings; calls
    // `completion` on the main thread with the answer.
    static void probe(std::function<void(bool)> completion);
    // Opens the desktop's sound input settings, where one is installed; false where none is.
    static bool openSystemSettings();

    // The system's answer so far (any thread).
    static SystemStatus systemStatus();
    // The functional probe's cached result: none, or true.
    static std::optional<bool> cachedFunctionalAccess();
    // Back to the state of a fresh process; for tests.
    static void reset();

private:
    static void requestSystemAccess(std::function<void(bool)> completion);
    static void askSystemThenComplete(std::function<void(bool)> completion);
    static void runFunctionalProbe(std::function<void(bool)> completion);
    static bool functionalMicrophoneAccess();
    static void tryFunctionalAccessThenComplete(bool openSettingsOnFailure, std::function<void(bool)> completion);
};

} // namespace murmela
