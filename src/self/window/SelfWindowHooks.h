#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/records/SelfAction.h"

namespace murmela {

class SelfChatSender;

// The API base and an access token for one request to the assistant.
struct SelfSession
{
    QString baseURL;
    QString token;
};

// What the Self window needs of the rest of the application. Each member has a stand-in that
// does nothing and claims nothing, so a window without the application still opens; the
// composition root replaces what it has.
struct SelfWindowHooks
{
    // A session with a token asked of the account for this request (so an expiring token is
    // refreshed); none when signed out or the refresh is refused.
    std::function<QCoro::Task<std::optional<SelfSession>>()> session;
    std::function<bool()> signedIn;
    // The configured microphone for dictation; none: the default input.
    std::function<std::optional<QString>()> microphoneDeviceID;

    // The assistant command a message opens with ("remind me", "send email"…); the composition
    // root hands in the voice library's parser.
    std::function<std::optional<SelfAction>(const QString &message)> parseCommand;
    // Carries out a suggested action; the text to show, or none for a type it does not handle.
    std::function<QCoro::Task<std::optional<QString>>(SelfAction action)> executeAction;
    // Refreshes the context sources the user opted into before a message; errors are dropped.
    std::function<QCoro::Task<void>(SelfSession session)> refreshContext;
    // The brief's summary for the status menu's glance.
    std::function<void(const QString &summary)> adoptBriefSummary;

    // The active persona's prompt, sent with each message when not empty.
    std::function<QString()> personaPrompt;
    // Synchronises the personas with the service; the store's last error, if any.
    std::function<QCoro::Task<std::optional<QString>>(SelfSession session)> syncPersonas;
    // (Re)starts the state sync and push socket, flushes pending changes, drains the offline queue.
    std::function<QCoro::Task<void>(SelfSession session)> startDelivery;
    // Pushes pending changes and queued requests now (the sync status's button).
    std::function<QCoro::Task<void>(SelfSession session)> syncNow;
    // Local Self state changes not yet sent, and the time of the last successful sync.
    std::function<int()> pendingChanges;
    std::function<std::optional<QDateTime>()> lastSyncedAt;

    // Queued captures in the Self and Mind outboxes, and sending them; `retry` is the user's, which
    // sends what waits for the user (refused too often, or perhaps delivered already) as well.
    std::function<int()> outboxPendingCount;
    std::function<QCoro::Task<void>(bool retry)> drainOutboxes;
    // The queued-capture badge of the section shell.
    std::function<void(int count)> publishOutboxCount;

    // Who sends the chat's messages: the process's one when none, so that a send outlives its window.
    SelfChatSender *sender = nullptr;

    // The hooks with every missing member given its stand-in.
    SelfWindowHooks completed() const;
};

} // namespace murmela
