#include "platform/SyntheticKeyboard.h"

#include <atomic>

#include <QDeadlineTimer>

namespace murmela {

namespace {

// How long after its last key a report of the desktop may still be about it: the desktop's
// shortcut signal goes through the compositor and the portal before it arrives.
constexpr qint64 kEchoMs = 500;

std::atomic<int> g_sending {0};
std::atomic<qint64> g_lastSentAt {-kEchoMs - 1};

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

} // namespace

SyntheticKeyboard::~SyntheticKeyboard() = default;

bool SyntheticKeyboard::sentRecently()
{
    return g_sending.load() > 0 || nowMs() - g_lastSentAt.load() <= kEchoMs;
}

SyntheticKeyboard::Sending::Sending()
{
    ++g_sending;
}

SyntheticKeyboard::Sending::~Sending()
{
    g_lastSentAt.store(nowMs());
    --g_sending;
}

} // namespace murmela
