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
    // Takes the queued saves' answers as they land until none is on its way and one was
    // refused; false when the answers stop coming first.
    static bool waitForRefusal(NotesDraftController &controller)
    {
        while (controller.isSaveOnItsWay() || controller.dirtyState().kind() != DirtyState::Kind::SaveFailed) {
            QSignalSpy landed(&controller, &NotesDraftController::queuedSaveLanded);
            if (!landed.wait(60000))
                return false;
        }
        return true;
    }
};
} // namespace murmela
