#pragma once

#include <optional>

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// The fixed vocabulary of dictation events in the log and the hotkey health section.
enum class DictationDiagnosticEvent {
    hotkeyDown,
    hotkeyUp,
    hotkeyIgnoredBusy,
    hotkeyForceResetProcessing,
    hotkeyCaptureStarted,
    hotkeyCaptureReinstalled,
    eventTapReenabled,
    eventTapStaleReinstall,
    systemWakeHotkeyRestart,
    micDenied,
    recordingStarted,
    recordingFailed,
    recordingCancelled,
    transcribeStarted,
    transcribeTimeout,
    transcribeStaleDiscarded,
    sttDone,
    pasteDone,
    pasteOk,
    pasteClipboardFallback,
    pasteFailed,
};
MURMELA_RAW_VALUES(DictationDiagnosticEvent, {DictationDiagnosticEvent::hotkeyDown, "hotkey_down"},
    {DictationDiagnosticEvent::hotkeyUp, "hotkey_up"},
    {DictationDiagnosticEvent::hotkeyIgnoredBusy, "hotkey_ignored_busy"},
    {DictationDiagnosticEvent::hotkeyForceResetProcessing, "hotkey_force_reset_processing"},
    {DictationDiagnosticEvent::hotkeyCaptureStarted, "hotkey_capture_started"},
    {DictationDiagnosticEvent::hotkeyCaptureReinstalled, "hotkey_capture_reinstalled"},
    {DictationDiagnosticEvent::eventTapReenabled, "event_tap_reenabled"},
    {DictationDiagnosticEvent::eventTapStaleReinstall, "event_tap_stale_reinstall"},
    {DictationDiagnosticEvent::systemWakeHotkeyRestart, "system_wake_hotkey_restart"},
    {DictationDiagnosticEvent::micDenied, "mic_denied"},
    {DictationDiagnosticEvent::recordingStarted, "recording_started"},
    {DictationDiagnosticEvent::recordingFailed, "recording_failed"},
    {DictationDiagnosticEvent::recordingCancelled, "recording_cancelled"},
    {DictationDiagnosticEvent::transcribeStarted, "transcribe_started"},
    {DictationDiagnosticEvent::transcribeTimeout, "transcribe_timeout"},
    {DictationDiagnosticEvent::transcribeStaleDiscarded, "transcribe_stale_discarded"},
    {DictationDiagnosticEvent::sttDone, "stt_done"}, {DictationDiagnosticEvent::pasteDone, "paste_done"},
    {DictationDiagnosticEvent::pasteOk, "paste_ok"},
    {DictationDiagnosticEvent::pasteClipboardFallback, "paste_clipboard_fallback"},
    {DictationDiagnosticEvent::pasteFailed, "paste_failed"})

namespace DictationDiagnostics {

/// Logs "[event]" or "[event] detail" and mirrors the event into the hotkey health store on the
/// main thread, the detail as given. Any thread; never fails.
void log(DictationDiagnosticEvent event, const std::optional<QString> &detail = std::nullopt);
/// The log message of `event` with `detail`.
QString message(DictationDiagnosticEvent event, const std::optional<QString> &detail);

} // namespace DictationDiagnostics

} // namespace murmela
