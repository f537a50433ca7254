#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/DrainKind.h"
#include "self/delivery/SelfCaptureRequest.h"
#include "self/records/SelfChatRecords.h"

namespace murmela {

class Clock;
class MindHost;
class NetworkMonitor;
class SelfOutbox;

// Text asked of the assistant from outside its window: sent to its chat at once when signed in,
// otherwise (and whenever the send fails) kept in the Self outbox and sent by a later drain.
// Main thread; never throws.
namespace SelfCaptureIngest {

enum class AskResult {
    sent, // the chat answered it
    queued, // on disk in the outbox
    openedSelf, // only the assistant's section was asked for
    skipped, // nothing to do: no text, a blank one, or no application
    notQueued, // neither sent nor written; the user was told where the text is
};

struct Environment
{
    // The API base and the account's token. Without a host, asks are skipped and drains do nothing.
    MindHost *host = nullptr;
    // Whether an account is signed in; empty counts as signed in.
    std::function<bool()> signedIn;
    // Consulted before a drain; none counts as online.
    NetworkMonitor *network = nullptr;
    // None means SelfOutbox::shared().
    SelfOutbox *outbox = nullptr;
    // The time the notices' quiet hours are read at; none is the system's.
    Clock *clock = nullptr;
    // Keeps the words of an ask the outbox could not take (the clipboard) and says where.
    std::function<QString(const QString &text)> keepUnqueued;
};

// A new environment begins a run: nothing failed in it yet.
void install(Environment environment);

// A question for the chat: while the assistant's window has one installed, a delivered ask goes
// through it so that the conversation on screen shows it; its answer (or its error) ends the ask
// as the client's would. Without one the ask goes through the client.
using ChatRoute = std::function<QCoro::Task<SelfClient::ChatResponse>(QString text, QString mode)>;
void setChatRoute(ChatRoute route);

inline constexpr const char *kOpenSelf = "murmela.openSelf";
inline constexpr const char *kChatSent = "murmela.selfChatSent";

// "coach", "reflect", "journal" or "plan", trimmed and lower-cased; anything else is "reflect".
QString normalizedMode(const std::optional<QString> &mode);

QCoro::Task<AskResult> ingest(SelfCaptureRequest request);

// The banner's retry sends the entries refused too often and those in doubt; the other drains
// leave them for the user.
using DrainKind = murmela::DrainKind;

// Sends the waiting entries one after another, oldest first, and returns how many were
// delivered. Nothing is sent while signed out, offline or without a token. Only refusals count
// against an entry. One drain runs at a time: one asked for meanwhile makes the running one go
// over the outbox once more and returns 0.
QCoro::Task<int> drainOutbox(DrainKind kind = DrainKind::automatic);

// Whether a failed send is the service refusing it (a 4xx other than 408 and 429), rather than
// a transport failure or a service busy or broken for now.
bool isRefusal(const std::exception &error);

} // namespace SelfCaptureIngest

namespace SelfCapturePipeline {

// Starts the ingest of `request` on the main thread's event loop and returns at once.
void dispatch(SelfCaptureRequest request);

} // namespace SelfCapturePipeline

} // namespace murmela
