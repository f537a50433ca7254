#pragma once

#include <QHash>
#include <QString>

namespace murmela {

// The ids of a queue's entries whose send failed in this run. The automatic drains (a launch's,
// an activation's, the session's confirmation) leave them until the network comes back or the
// user asks for a retry, and the next run sends them: a busy service is not asked again at once,
// and which of a launch's drains happens to run first does not decide how often a message goes.
// On the queue's thread.
class FailedSendHolds
{
public:
    // `networkReturns`: how often the network had come back when the send failed.
    void hold(const QString &id, quint64 networkReturns) { m_heldAt.insert(id, networkReturns); }
    // Held, and the network has not come back since.
    bool holds(const QString &id, quint64 networkReturns) const
    {
        const auto found = m_heldAt.constFind(id);
        return found != m_heldAt.cend() && *found == networkReturns;
    }
    void release(const QString &id) { m_heldAt.remove(id); }
    void clear() { m_heldAt.clear(); }

private:
    QHash<QString, quint64> m_heldAt;
};

} // namespace murmela
