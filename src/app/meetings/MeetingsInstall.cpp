/*
 * Connects meetings to the application in two independent ways. The first registers a factory that
 * builds the Meetings view and its model whenever the window slot asks for content, with the
 * desktop services behind them made once and reused. The second runs a detached coroutine that
 * waits for interrupted recordings to be recovered and then posts notifications about a repaired
 * index and the number of meetings that came back.
 */
#include "app/meetings/MeetingsInstall.h"

#include "app/AppDelegate.h"
#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/recorder/MeetingRecovery.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "meetings/ui/MeetingsView.h"
#include "meetings/window/MeetingsWindowModel.h"
#include "platform/ApplicationWorkspace.h"
#include "platform/SystemAudioSources.h"

namespace murmela {

void installMeetingsWindow(AppDelegate &app, std::function<std::unique_ptr<ApplicationWorkspace>()> makeWorkspace,
    std::function<std::unique_ptr<SystemAudioSources>()> makeAudioSources)
{
    struct Desktop
    {
        std::unique_ptr<ApplicationWorkspace> workspace;
        std::unique_ptr<SystemAudioSources> sources;
        bool made = false;
    };
    // Shared because std::function needs a copyable closure, which one holding the unique_ptrs
    // directly would not be. The services live as long as a copy of the factory does.
    auto desktop = std::make_shared<Desktop>();
    app.windows().setRootFactory(WindowSlot::Meetings,
        [desktop, makeWorkspace = std::move(makeWorkspace),
            makeAudioSources = std::move(makeAudioSources)]() -> QWidget * {
            // std::exchange sets the flag and returns its earlier value, so the makers run on the
            // first call only. A flag rather than a null test: a maker may be absent, and the null
            // then stands for later openings too.
            if (!std::exchange(desktop->made, true)) {
                desktop->workspace = makeWorkspace ? makeWorkspace() : nullptr;
                desktop->sources = makeAudioSources ? makeAudioSources() : nullptr;
            }
            MeetingsWindowModel::Services services;
            // Borrowed pointers, either of which may be null; ownership stays with `desktop`.
            services.workspace = desktop->workspace.get();
            services.audioSources = desktop->sources.get();
            return new MeetingsView(new MeetingsWindowModel(std::move(services)));
        });
}

void recoverInterruptedMeetings()
{
    // The lambda captures nothing on purpose: its closure is a temporary that is gone after this
    // statement, while the coroutine may still be suspended.
    detach(
        []() -> QCoro::Task<void> {
            auto recovering = MeetingRecovery::recoverInterrupted();
            const QList<LocalMeetingSession> recovered = co_await recovering;
            const AppLanguageStore &language = AppLanguageStore::shared();
            // A damaged index was repaired as it was read: said now, and again in the window.
            if (const std::optional<MeetingSessionIndex::Repair> repair = MeetingSessionIndex::pendingRepair())
                MurmelaNotifier::post(MurmelaNotificationCategory::Critical, language.t(u"meetings.indexRepairedTitle"),
                    MeetingRecorderController::repairNotice(*repair));
            // Comes after the repair notice, so a repaired index is reported even when no
            // recording was recovered.
            if (recovered.isEmpty())
                co_return;
            MurmelaNotifier::post(MurmelaNotificationCategory::Critical, language.t(u"notify.meetingsRecovered.title"),
                AppLanguageStore::fillPlaceholders(
                    language.t(u"notify.meetingsRecovered.body"), {QString::number(recovered.size())}));
        }(),
        QStringLiteral("meeting recovery"));
}

} // namespace murmela
