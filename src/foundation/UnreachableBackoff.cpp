/*
 * Tracks a run of failures and the time before which isDue() refuses; failed() lengthens the wait
 * and answered() clears it.
 */
#include "foundation/UnreachableBackoff.h"

#include <algorithm>

namespace murmela {

UnreachableBackoff::UnreachableBackoff(qint64 firstSeconds, qint64 longestSeconds)
    : m_firstSeconds(firstSeconds)
    , m_longestSeconds(longestSeconds)
{
}

bool UnreachableBackoff::isDue(const QDateTime &now) const
{
    return m_failures == 0 || !m_retryAt.isValid() || now >= m_retryAt;
}

bool UnreachableBackoff::failed(const QDateTime &now)
{
    ++m_failures;
    // By default 60, 120, 240 and so on; the ninth failure would give 15360 and is held at 14400.
    m_waitSeconds = m_failures == 1 ? m_firstSeconds : std::min(m_waitSeconds * 2, m_longestSeconds);
    m_retryAt = now.addSecs(m_waitSeconds);
    return m_failures == 1;
}

bool UnreachableBackoff::answered()
{
    const bool ended = m_failures > 0;
    m_failures = 0;
    m_waitSeconds = 0;
    m_retryAt = QDateTime();
    return ended;
}

} // namespace murmela
