#pragma once

#include <algorithm>
#include <utility>

namespace murmela {

// Which drain of an outbox asks it to send, in the order of what they send: each sends what the
// one before it does, and more; a queue may send the same for two of them.
enum class DrainKind {
    launch, // the launch's own: what an earlier run left; what failed in this run waits too
    automatic, // activation, sign-in, the network's return, a window's opening: also what failed in this run
    retry, // the user's retry: what the queue keeps for the user (refused too often, in doubt) too
};

// The kind of a queue's next pass while drains are asked for as one runs: the most any of them
// asked, since that pass stands for all of them. On the queue's thread.
class QueuedDrainKind
{
public:
    void ask(DrainKind kind) { m_kind = std::max(m_kind, kind); }
    // The kind for the pass about to begin; a drain asked for during it asks anew.
    DrainKind take() { return std::exchange(m_kind, DrainKind::launch); }

private:
    DrainKind m_kind = DrainKind::launch;
};

} // namespace murmela
