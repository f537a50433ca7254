#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "dictation/cloud/DictationContextPayload.h"

namespace murmela {

struct AppConfig;
class Pasteboard;
class SelfTestDictation;

// What the application delegate needs of the dictation service: the one object that owns the
// dictation hotkey and the recordings. Created on first use; main thread only.
class DictationService
{
public:
    virtual ~DictationService() = default;

    // Starts hotkey capture for the configured binding.
    virtual void start() = 0;
    // Stops hotkey capture and any recording (discarded). Safe when never started.
    virtual void stop() = 0;
    // Called with true while a dictation records or prepares, false when it ends.
    virtual void setOnDictationActiveChange(std::function<void(bool active)> callback) = 0;
    // The menus' dictate command: ends a running recording, refuses while a result is processed,
    // else starts a hands-free dictation.
    virtual void startDictationFromHUD() = 0;
    // Applies a changed dictation binding (deferred while a recording runs).
    virtual void restartHotkey() = 0;
    // The user's repair: what the desktop holds for the hotkeys is made anew, then restarted.
    virtual void repairHotkey() { restartHotkey(); }
    // Rebuilds the tap shortcuts after a shortcut, the HUD switch or a custom transform changed.
    virtual void restartActionShortcuts() { }
    // Inserts the last delivered transcript again where the user works.
    virtual void pasteLastTranscript() { }
    // Runs the voice workflow `id` over the selected text.
    virtual void applyWorkflow(const QString & /*id*/) { }
    // Inserts a clipboard entry's text where the user works; a use of `entryID` is counted when
    // the insert went through. Nothing without a dictation coordinator.
    virtual void insertClipboardText(const QString & /*text*/, const std::optional<QString> & /*entryID*/) { }
    // What the clipboard-library shortcut and the HUD's clipboard action open.
    virtual void setOnOpenClipboardLibrary(std::function<void()> /*open*/) { }
    // The selected text of the focused field where the user works (its whole selection); none
    // when nothing is selected or it cannot be read.
    virtual std::optional<QString> focusedSelection() { return std::nullopt; }
    // The desktop's clipboard as the dictation writes it; none without a desktop.
    virtual Pasteboard *pasteboard() { return nullptr; }
    // A transcription's context read from the desktop now (the frontmost application, the focused
    // field) under `config`, with the user's `dictionary` read before; none without a desktop to read.
    virtual std::optional<DictationContextPayload> readContext(
        const AppConfig & /*config*/, const QStringList & /*dictionary*/)
    {
        return std::nullopt;
    }
    // What the self-tests drive; none where the service has no recordings of its own.
    virtual SelfTestDictation *selfTestDictation() { return nullptr; }
};

} // namespace murmela
