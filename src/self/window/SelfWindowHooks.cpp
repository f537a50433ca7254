#include "self/window/SelfWindowHooks.h"

#include "self/window/SelfChatSender.h"

namespace murmela {

SelfWindowHooks SelfWindowHooks::completed() const
{
    // Works on a copy, so the caller's set keeps its gaps.
    SelfWindowHooks hooks = *this;
    if (!hooks.sender)
        hooks.sender = &SelfChatSender::shared();
    // Having no session is the quiet end of most work in the model: reload(), for one, returns
    // before it changes any state.
    if (!hooks.session)
        hooks.session = []() -> QCoro::Task<std::optional<SelfSession>> { co_return std::nullopt; };
    if (!hooks.signedIn)
        hooks.signedIn = [] { return false; };
    if (!hooks.microphoneDeviceID)
        hooks.microphoneDeviceID = [] { return std::optional<QString>(); };
    if (!hooks.parseCommand)
        hooks.parseCommand = [](const QString &) { return std::optional<SelfAction>(); };
    // A task that is already finished with no text, so an awaiting caller goes on as for an action
    // that is not handled.
    if (!hooks.executeAction)
        hooks.executeAction = [](SelfAction) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    if (!hooks.refreshContext)
        hooks.refreshContext = [](SelfSession) -> QCoro::Task<void> { co_return; };
    if (!hooks.adoptBriefSummary)
        hooks.adoptBriefSummary = [](const QString &) {};
    if (!hooks.personaPrompt)
        hooks.personaPrompt = [] { return QString(); };
    if (!hooks.syncPersonas)
        hooks.syncPersonas = [](SelfSession) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    if (!hooks.startDelivery)
        hooks.startDelivery = [](SelfSession) -> QCoro::Task<void> { co_return; };
    if (!hooks.syncNow)
        hooks.syncNow = [](SelfSession) -> QCoro::Task<void> { co_return; };
    // A zero adds nothing to the backlog, which then rests on the offline queue's entries alone.
    if (!hooks.pendingChanges)
        hooks.pendingChanges = [] { return 0; };
    if (!hooks.lastSyncedAt)
        hooks.lastSyncedAt = [] { return std::optional<QDateTime>(); };
    // At zero, start() skips both the draining and the badge.
    if (!hooks.outboxPendingCount)
        hooks.outboxPendingCount = [] { return 0; };
    if (!hooks.drainOutboxes)
        hooks.drainOutboxes = [](bool) -> QCoro::Task<void> { co_return; };
    if (!hooks.publishOutboxCount)
        hooks.publishOutboxCount = [](int) {};
    return hooks;
}

} // namespace murmela
