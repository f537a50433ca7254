#pragma once

#include <QSet>
#include <QString>

namespace murmela {

// The ids of a queue's entries whose send failed in this run. The drains of the launch itself
// (its start, the stored session's restoring and confirmation, its first coming to the front)
// leave them: they send what an earlier run left, so a busy service is not asked again at once,
// and which of the launch's steps happens to run first does not decide how often a message goes.
// Later drains (an activation, the network's return, a sign-in, a window's opening, the user's
// retry) and the next run send them. On the queue's thread.
class FailedSendHolds
{
public:
    void hold(const QString &id) { m_ids.insert(id); }
    bool holds(const QString &id) const { return m_ids.contains(id); }
    void release(const QString &id) { m_ids.remove(id); }
    void clear() { m_ids.clear(); }

private:
    QSet<QString> m_ids;
};

} // namespace murmela
