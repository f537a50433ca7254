#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include <QString>

#include "base/SerialQueue.h"

namespace murmela {

// The one thread that writes a kind of settings file, in the order the writes were asked for, so
// that no caller (the main thread least of all) waits for the disk; with the tests' hooks at its
// steps. Made once per kind and never destroyed: a store made as a static writes through it as it
// ends, after the statics made later than it are gone. Any thread.
class SettingsWriter final
{
public:
    // `owner` starts the writer's log lines ("Config", "UserDefaults").
    SettingsWriter(const QString &label, QString owner);
    SettingsWriter(const SettingsWriter &) = delete;
    SettingsWriter &operator=(const SettingsWriter &) = delete;

    bool isCurrent() const { return m_queue.isCurrent(); }
    void queue(std::function<void()> write) { m_queue.async(std::move(write)); }
    template <typename F> auto sync(F &&write) { return m_queue.sync(std::forward<F>(write)); }
    // Queues `write` and waits at most `timeoutMs` for it, and so for every write queued before
    // it: what it answered, or false when the time ran out (logged; it still runs). On the writer
    // itself it runs in place.
    bool queueAndWait(std::function<bool()> write, int timeoutMs);
    // Waits at most `timeoutMs` for every write queued so far; false when the time ran out.
    bool wait(int timeoutMs);
    static constexpr int kQuitWaitMs = 10'000;

    // Called on the writer before each file is replaced, with its path.
    void setWriteHookForTesting(std::function<void(const QString &path)> hook);
    void beforeWrite(const QString &path);
    // Called by queueAndWait() and wait() just before they wait.
    void setWaitHookForTesting(std::function<void()> hook);

private:
    SerialQueue m_queue;
    const QString m_owner;
    std::mutex m_hookMutex;
    std::function<void(const QString &)> m_writeHook;
    std::function<void()> m_waitHook;
};

} // namespace murmela
