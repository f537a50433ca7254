#pragma once

#include <chrono>
#include <functional>

#include <QtTest>

#include "notes/store/NotesDraftController.h"

namespace murmela {
// Fires the autosave at once, as the timer would once the editor has been quiet.
struct NotesDraftControllerTestAccess
{
    static void fireAutosave(NotesDraftController &controller)
    {
        QVERIFY(controller.isAutosavePending());
        controller.m_autosave.stop();
        controller.onAutosaveTimeout();
    }
    // Fires the retry at once, as its timer would.
    static void fireRetry(NotesDraftController &controller)
    {
        QVERIFY(controller.isRetryPending());
        controller.m_retry.stop();
        controller.saveInTheBackground();
    }
    static void setSaveWait(NotesDraftController &controller, std::chrono::milliseconds wait)
    {
        controller.m_saveWait = wait;
    }
    // The shared controller as before any quit.
    static void unquit(NotesDraftController &controller) { controller.m_quitting = false; }
    static void setSaveWaitHook(std::function<void()> hook) { NotesDraftController::saveWaitHook() = std::move(hook); }
};
} // namespace murmela
