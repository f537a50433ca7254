#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QtGlobal>

#include "storage/MurmelaSQLiteGate.h"

namespace murmela::test {

// A thread that takes the gate in a loop, as the tray's menu and the windows do, while long work
// runs on the gate in steps and calls step() on the gate as each of its steps begins and ends. A
// step that begins before a thread that waited for the gate when the step before let go has had
// its turn overtook it; a ticket lock and work that lets the gate go between its steps never do.
class GateTurns final
{
public:
    explicit GateTurns(std::function<void()> read)
        : m_thread([this, read = std::move(read)] {
            while (!m_stopped.load()) {
                MurmelaSQLiteGate::sync([&] {
                    read();
                    m_turns.fetch_add(1);
                });
            }
        })
    {
    }
    ~GateTurns() { stop(); }
    GateTurns(const GateTurns &) = delete;
    GateTurns &operator=(const GateTurns &) = delete;

    // On the gate.
    void step(bool ended)
    {
        if (ended) {
            m_waitedAtEnd = MurmelaSQLiteGate::isAwaited();
            m_turnsAtEnd = m_turns.load();
            return;
        }
        ++m_steps;
        if (m_waitedAtEnd && m_turns.load() == m_turnsAtEnd)
            ++m_overtakes;
    }
    void stop()
    {
        m_stopped.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

    int steps() const { return m_steps; }
    int overtakes() const { return m_overtakes; }
    qint64 turns() const { return m_turns.load(); }

private:
    std::atomic<bool> m_stopped {false};
    std::atomic<qint64> m_turns {0};
    // On the gate only.
    int m_steps = 0;
    int m_overtakes = 0;
    bool m_waitedAtEnd = false;
    qint64 m_turnsAtEnd = 0;
    // Last: it starts once the rest is made.
    std::thread m_thread;
};

} // namespace murmela::test
