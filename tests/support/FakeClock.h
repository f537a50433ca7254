#pragma once

#include "platform/Clock.h"

namespace murmela::test {

// A clock that stands still until the test moves it.
class FakeClock final : public Clock
{
    Q_OBJECT

public:
    explicit FakeClock(QDateTime start, QObject *parent = nullptr)
        : Clock(parent)
        , m_now(std::move(start))
    {
    }

    QDateTime now() const override { return m_now; }

    void set(const QDateTime &time)
    {
        m_now = time;
        Q_EMIT jumped();
    }
    void advance(qint64 seconds) { set(m_now.addSecs(seconds)); }

private:
    QDateTime m_now;
};

} // namespace murmela::test
