/*
 * Keeps a single count, never below 0, and signals only when the stored value changes, so repeated
 * recounts with the same result do not make TopNavBar refresh again.
 */
#include "app/shell/SelfCaptureOutboxBadgeStore.h"

#include <algorithm>

namespace murmela {

SelfCaptureOutboxBadgeStore::SelfCaptureOutboxBadgeStore(QObject *parent)
    : QObject(parent)
{
}

SelfCaptureOutboxBadgeStore &SelfCaptureOutboxBadgeStore::shared()
{
    static SelfCaptureOutboxBadgeStore store;
    return store;
}

void SelfCaptureOutboxBadgeStore::setPendingCount(int count)
{
    count = std::max(count, 0);
    if (count == m_pendingCount)
        return;
    m_pendingCount = count;
    Q_EMIT pendingCountChanged(count);
}

} // namespace murmela

#include "moc_SelfCaptureOutboxBadgeStore.cpp"
