#pragma once

#include <QDateTime>

namespace murmela {

// How often automatic work asks a service that does not answer: after each failure the wait
// doubles, from `first` up to `longest`; an answer ends the waiting. It also tells when a
// failure is the first of a run and when an answer ends one, so that each is said once.
class UnreachableBackoff final
{
public:
    explicit UnreachableBackoff(qint64 firstSeconds = 60, qint64 longestSeconds = 4 * 3600);

    /// Whether automatic work may ask now: no failure waits, or its wait is over.
    bool isDue(const QDateTime &now) const;
    /// Records a failure at `now`; true when it is the first since the service last answered.
    bool failed(const QDateTime &now);
    /// Records an answer; true when it ends a run of failures.
    bool answered();
    /// The wait after the last failure, in seconds (0 while the service answers).
    qint64 waitSeconds() const { return m_waitSeconds; }

private:
    qint64 m_firstSeconds;
    qint64 m_longestSeconds;
    int m_failures = 0;
    qint64 m_waitSeconds = 0;
    QDateTime m_retryAt;
};

} // namespace murmela
