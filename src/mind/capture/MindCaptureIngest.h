#pragma once

#include <functional>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/DrainKind.h"
#include "mind/capture/MindCaptureRequest.h"

namespace murmela {

class MindHost;
class MindOutbox;
class NetworkMonitor;

// The save-to-Mind road: a capture is written to the Mind outbox, sent through the capture service
// at once and taken off the outbox when the service has it; what is not taken waits for a later
// drain. Main thread.
namespace MindCaptureIngest {

enum class Outcome {
    Saved, // the text became a source of `notebookID`
    Queued, // written to the outbox, to be sent later
    OpenedMind, // the request only asked for the Mind section
    Skipped, // nothing to do: no text, or no application
    NotQueued, // neither saved nor written to the outbox; the user was told where the text is
};

struct SaveResult
{
    Outcome outcome = Outcome::Skipped;
    QString notebookID;
    // What the user was told of a capture not saved: why it waits, and what becomes of it.
    QString notice;
    // Kept, but it waits on the user rather than on the service (a sign-in, a refusal, a capture
    // Mind may have): `notice` says what to do.
    bool needsUser = false;

    bool operator==(const SaveResult &) const = default;
};

// What the capture needs of the running application. Without a host, captures are skipped and
// drains do nothing.
struct Environment
{
    MindHost *host = nullptr;
    // Whether an account is signed in; empty counts as signed in.
    std::function<bool()> signedIn;
    // Consulted before a drain; none counts as online.
    NetworkMonitor *network = nullptr;
    // None means MindOutbox::shared().
    MindOutbox *outbox = nullptr;
    // Keeps the words of a capture the outbox could not take (the clipboard) and says where, for
    // the notice; empty when it keeps them nowhere.
    std::function<QString(const QString &text)> keepUnqueued;
};

// A new environment begins a run: nothing failed in it yet.
void install(Environment environment);
const Environment &installed();

inline constexpr const char *kOpenMind = "murmela.openMind";
inline constexpr const char *kSourceAdded = "murmela.mindSourceAdded";

QCoro::Task<SaveResult> ingest(MindCaptureRequest request);

// Writes the capture to the outbox with its text trimmed; a blank text writes nothing and counts
// as taken. False when the file could not be written.
bool enqueue(const MindCaptureRequest &request, const QString &text);

// The window's retry is an automatic drain: no drain sends an entry marked failed here.
using DrainKind = murmela::DrainKind;

// Sends the waiting entries one after another, oldest first, and returns how many were saved.
// Nothing is sent while signed out, offline or without a token. Only refusals count against an
// entry; an entry refused too often stays in the outbox, shown as failed, and is not sent again.
// A drain asked for while one runs makes that one go over the outbox once more and returns 0.
QCoro::Task<int> drainOutbox(DrainKind kind = DrainKind::automatic);

// Whether a failed save is the service refusing it (a 4xx other than 408 and 429, or no text),
// rather than a transport failure or a service that is busy or broken for now.
bool isRefusal(const std::exception &error);

} // namespace MindCaptureIngest

namespace MindCapturePipeline {

// Starts the ingest of `request` on the main thread's event loop and returns at once.
void dispatch(MindCaptureRequest request);

} // namespace MindCapturePipeline

} // namespace murmela
