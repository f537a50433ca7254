#pragma once

#include <algorithm>

#include <QtGlobal>

namespace murmela {

// How many rows a step of long work on the gate (an index build, a clearing, a merge) takes on:
// doubled while a step takes less than half the budget, halved when one takes longer, so that
// each step holds the gate a few milliseconds whatever a row costs on this machine and this file.
class GateStep final
{
public:
    static constexpr qint64 kBudgetNs = 4'000'000;

    explicit GateStep(qint64 most, qint64 first = 16)
        : m_most(std::max<qint64>(1, most))
        , m_size(std::clamp<qint64>(first, 1, m_most))
    {
    }

    qint64 size() const { return m_size; }
    // Every step takes on exactly `size` rows, however long it takes.
    void fix(qint64 size)
    {
        m_most = m_size = std::max<qint64>(1, size);
        m_fixed = true;
    }
    // The step just run took `ns` nanoseconds.
    void took(qint64 ns)
    {
        if (m_fixed)
            return;
        if (ns > kBudgetNs)
            m_size = std::max<qint64>(1, m_size / 2);
        else if (ns < kBudgetNs / 2)
            m_size = std::min(m_most, m_size * 2);
    }

private:
    qint64 m_most;
    qint64 m_size;
    bool m_fixed = false;
};

} // namespace murmela
