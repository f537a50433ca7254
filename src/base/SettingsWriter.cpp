/*
 * Puts settings writes on one serial queue and lets a caller wait for them, but only for a bounded
 * time. A bounded wait queues a write of its own behind the earlier ones, so the end of that write
 * shows that they have ended too. The test hooks are copied under their own lock and called
 * outside it.
 */
#include "base/SettingsWriter.h"

#include <chrono>
#include <future>
#include <memory>

#include "base/MurmelaLog.h"

namespace murmela {

SettingsWriter::SettingsWriter(const QString &label, QString owner)
    : m_queue(label)
    , m_owner(std::move(owner))
{
}

bool SettingsWriter::queueAndWait(std::function<bool()> write, int timeoutMs)
{
    // Queued from its own thread, the write could not start before this call returned, and the
    // wait would time out.
    if (isCurrent())
        return write();
    // Shared with the queued task, which still sets the promise after a timeout has ended this
    // call.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> ended = done->get_future();
    m_queue.async([done, write = std::move(write)] { done->set_value(write()); });
    std::function<void()> hook;
    {
        std::lock_guard lock(m_hookMutex);
        hook = m_waitHook;
    }
    // Outside the lock: a hook may block.
    if (hook)
        hook();
    if (ended.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        MurmelaLog::error(m_owner + QStringLiteral(": the settings write did not end in time"));
        return false;
    }
    return ended.get();
}

bool SettingsWriter::wait(int timeoutMs)
{
    return queueAndWait([] { return true; }, timeoutMs);
}

void SettingsWriter::setWriteHookForTesting(std::function<void(const QString &path)> hook)
{
    std::lock_guard lock(m_hookMutex);
    m_writeHook = std::move(hook);
}

void SettingsWriter::beforeWrite(const QString &path)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard lock(m_hookMutex);
        hook = m_writeHook;
    }
    if (hook)
        hook(path);
}

void SettingsWriter::setWaitHookForTesting(std::function<void()> hook)
{
    std::lock_guard lock(m_hookMutex);
    m_waitHook = std::move(hook);
}

} // namespace murmela
