#pragma once

#include <QObject>

namespace murmela {

// The number of Self and Mind captures waiting in their outboxes, for the navigation bar's dot.
// The Self delivery recounts both outboxes here on their change notices. Main thread.
class SelfCaptureOutboxBadgeStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfCaptureOutboxBadgeStore)

public:
    explicit SelfCaptureOutboxBadgeStore(QObject *parent = nullptr);

    static SelfCaptureOutboxBadgeStore &shared();

    int pendingCount() const { return m_pendingCount; }
    // A negative count is taken as 0.
    void setPendingCount(int count);

Q_SIGNALS:
    void pendingCountChanged(int count);

private:
    int m_pendingCount = 0;
};

} // namespace murmela
